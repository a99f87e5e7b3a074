#!/usr/bin/env python3
"""Writes the game's scene, level templates and environment templates.

    python3 tools/contentgen/contentgen.py [--scene-only] [CONTENT_DIR]   (default: this repository's content/)

Writes content/scenes/SampleScene.json, content/Levels/Level_*.json and
content/Environments/Environment_*.json. The interface (content/ui/GameInterface.json, edited by hand)
is read and copied unchanged into the scene, so run this again after every change to that file.

Look: everything is built from the renderer's primitives. Opaque objects of one primitive and material
are drawn together whatever their colours, so detail made of many small opaque pieces (net meshes,
crowd, markings, mowing stripes) costs almost nothing; transparent pieces each cost a draw call and are
kept few. Scenery has no colliders: only the pieces the shot plays against (ground, posts, crossbar,
goal mouth, backdrop limit, walls, pickups, score targets) take part in physics.

Where things are: the ball rests at z = 0, the goal line is at z = goal_z (14, or 18 for long shots),
the backdrop limit 6 units behind it. The environment (stands, sky, lights, the mown pitch) lies around
that; the sub-level draws what depends on the goal (line markings, the goal, the characters).
"""
import json
import math
import os
import sys

WHITE = [1, 1, 1, 1]
LINE_WHITE = [0.96, 0.97, 0.96, 1]
SKIN = [0.96, 0.76, 0.6, 1]


# --- file shapes -----------------------------------------------------------------------------------

def obj(id_, name, components=(), children=(), position=None, rotation=None, scale=None, tag=None,
        layer=None, active=None):
    o = {"name": name}
    if id_:
        o = {"id": id_, "name": name}
    if tag: o["tag"] = tag
    if layer: o["layer"] = layer
    if active is not None: o["active"] = active
    if position: o["position"] = [round(v, 4) for v in position]
    if rotation: o["rotation"] = [round(v, 3) for v in rotation]
    if scale: o["scale"] = [round(v, 4) for v in scale]
    if components: o["components"] = list(components)
    if children: o["children"] = list(children)
    return o


def comp(type_, fields=None, id_=None, enabled=None):
    c = {"type": type_}
    if id_: c["id"] = id_
    if enabled is not None: c["enabled"] = enabled
    if fields: c["fields"] = fields
    return c


def mesh(primitive, color, material="Lit", shadow=False):
    f = {"primitive": primitive, "material": material, "color": [round(v, 3) for v in color]}
    if shadow: f["blobShadow"] = True
    return comp("MeshRenderer", f)


def piece(name, primitive, color, position, scale, rotation=None, material="Lit", shadow=False):
    """A piece of scenery: one renderer, no collider."""
    return obj(None, name, [mesh(primitive, color, material, shadow)], position=position, scale=scale,
               rotation=rotation)


def euler_facing(d):
    """Euler angles (degrees) that turn the local +z axis toward direction d."""
    x, y, z = d
    length = math.sqrt(x * x + y * y + z * z)
    x, y, z = x / length, y / length, z / length
    return [math.degrees(-math.asin(y)), math.degrees(math.atan2(x, z)), 0]


def euler_up_along(d):
    """Euler angles (degrees) that turn the local +y axis toward direction d (for cylinders, cones)."""
    pitch, yaw, _ = euler_facing(d)
    return [pitch + 90, yaw, 0]


def mix(a, b, t):
    return [a[i] + (b[i] - a[i]) * t for i in range(len(a))]


# --- the ball --------------------------------------------------------------------------------------

def ball_patches():
    """Twelve dark patches on the icosahedron's corners: the classic ball, and its spin shows."""
    phi = (1 + math.sqrt(5)) / 2
    corners = []
    for a in (-1, 1):
        for b in (-phi, phi):
            corners += [(0, a, b), (a, b, 0), (b, 0, a)]
    patches = []
    for i, (x, y, z) in enumerate(corners):
        n = math.sqrt(x * x + y * y + z * z)
        d = (x / n, y / n, z / n)
        patches.append(piece(f"Patch{i}", "Sphere", [0.12, 0.12, 0.16, 1], [0.43 * v for v in d],
                             [0.36, 0.36, 0.2], euler_facing(d)))
    return patches


def ball(p, x):
    return obj(f"{p}ball", "Ball", [
        mesh("Sphere", [0.98, 0.98, 0.98, 1], shadow=True),
        comp("SphereCollider", {"isTrigger": False, "radius": 0.5}),
        comp("Rigidbody", {"mass": 1.0, "useGravity": True, "isKinematic": False}),
        # The body moves at the path's pace, so the ball goes on smoothly when physics takes over.
        comp("BallBehavior", {"forceCoefficient": 1.0}),
        comp("TrailRenderer", {"time": 0.45, "startWidth": 0.55, "endWidth": 0.0, "minVertexDistance": 0.1,
                               "startColor": [1, 1, 1, 0.55], "endColor": [1, 0.95, 0.6, 0]})],
        children=ball_patches(), position=[x, 0.5, 0], tag="Ball")


# --- characters ------------------------------------------------------------------------------------

def figure(name, position, yaw, jersey, shorts, socks, hair, arms_out=12, gloves=None, crouch=0.0,
           back_stripe=True, kick=0.0):
    """A chunky player about 2.1 units tall, standing on y = 0, facing +z turned by yaw degrees."""
    body_y = -crouch
    parts = []
    for side in (-1, 1):
        swing = kick if side == 1 else 0.0
        parts.append(piece("Shoe", "Box", [0.1, 0.1, 0.12, 1], [side * 0.17, 0.07, 0.06 + swing * 0.3],
                           [0.24, 0.14, 0.42]))
        parts.append(piece("Leg", "Capsule", socks, [side * 0.17, 0.42 + body_y * 0.4, swing * 0.15],
                           [0.22, 0.3, 0.22], [-swing * 40, 0, 0]))
    parts.append(piece("Shorts", "Box", shorts, [0, 0.86 + body_y, 0], [0.6, 0.32, 0.36]))
    parts.append(piece("Shirt", "Box", jersey, [0, 1.3 + body_y, 0], [0.66, 0.62, 0.4]))
    if back_stripe:
        parts.append(piece("Number", "Box", WHITE, [0, 1.34 + body_y, -0.205], [0.2, 0.28, 0.02]))
    for side in (-1, 1):
        angle = side * arms_out
        arm_x = side * (0.42 + 0.25 * math.sin(math.radians(abs(arms_out))))
        arm_y = 1.3 + body_y - 0.18 * math.cos(math.radians(arms_out))
        parts.append(piece("Arm", "Capsule", jersey if gloves else SKIN, [arm_x, arm_y, 0], [0.17, 0.26, 0.17],
                           [0, 0, angle]))
        hand_x = side * (0.42 + 0.5 * math.sin(math.radians(abs(arms_out))))
        hand_y = 1.3 + body_y - 0.45 * math.cos(math.radians(arms_out))
        parts.append(piece("Glove" if gloves else "Hand", "Sphere", gloves or SKIN, [hand_x, hand_y, 0],
                           [0.26, 0.26, 0.26] if gloves else [0.16, 0.16, 0.16]))
    parts.append(piece("Head", "Sphere", SKIN, [0, 1.86 + body_y, 0], [0.48, 0.5, 0.48]))
    parts.append(piece("Hair", "Sphere", hair, [0, 1.97 + body_y, -0.04], [0.5, 0.36, 0.5]))
    return obj(None, name, children=parts, position=position, rotation=[0, yaw, 0])


HOME = dict(jersey=[0.9, 0.16, 0.18, 1], shorts=[0.98, 0.98, 0.98, 1], socks=[0.9, 0.16, 0.18, 1],
            hair=[0.25, 0.15, 0.08, 1])
AWAY = dict(jersey=[0.14, 0.32, 0.85, 1], shorts=[0.1, 0.14, 0.35, 1], socks=[0.96, 0.96, 0.96, 1],
            hair=[0.1, 0.08, 0.06, 1])
KEEPER = dict(jersey=[0.98, 0.78, 0.1, 1], shorts=[0.12, 0.12, 0.14, 1], socks=[0.98, 0.78, 0.1, 1],
              hair=[0.55, 0.32, 0.12, 1])


def kicker(ball_x):
    # Behind and to the left of the ball, turned toward it, his right foot drawn back.
    return figure("Kicker", [ball_x - 1.35, 0, -0.5], 50, kick=-0.6, **HOME)


def keeper(goal_x, goal_width):
    return figure("Goalkeeper", [goal_x + goal_width * 0.22, 0, -0.35], 180, arms_out=55,
                  gloves=[0.25, 0.9, 0.35, 1], crouch=0.12, back_stripe=False, **KEEPER)


def defenders(p, i, position, scale):
    """The figures of a defenders' wall: as many players as fit across its collider, facing the ball."""
    count = max(1, round(scale[0] / 0.8))
    step = scale[0] / count
    figures = []
    hair = [[0.1, 0.08, 0.06, 1], [0.45, 0.28, 0.12, 1], [0.85, 0.7, 0.35, 1], [0.2, 0.12, 0.08, 1]]
    for k in range(count):
        x = position[0] - scale[0] / 2 + step * (k + 0.5)
        kit = dict(AWAY, hair=hair[(i + k) % len(hair)])
        figures.append(figure(f"Defender{k}", [x, 0, position[2]], 180, arms_out=-8, back_stripe=False, **kit))
    return obj(f"{p}wallPlayers{i}", f"WallPlayers{i}", children=figures)


# --- pitch markings, goal, targets -----------------------------------------------------------------

def line(x, z, width, depth):
    # Flush with the ground's top, so blob shadows (drawn pulled forward) still lie over the lines.
    return piece("Line", "Box", LINE_WHITE, [x, -0.002, z], [width, 0.004, depth])


def markings(goal_x, goal_z, goal_width):
    half = goal_width / 2
    w = 0.12
    parts = [line(0, goal_z, 36, w)]
    for depth, margin in ((2.2, 2.2), (7.0, 7.5)):
        for side in (-1, 1):
            parts.append(line(goal_x + side * (half + margin), goal_z - depth / 2, w, depth))
        parts.append(line(goal_x, goal_z - depth, goal_width + 2 * margin + w, w))
    spot_z = goal_z - 5.0
    parts.append(piece("PenaltySpot", "Cylinder", LINE_WHITE, [goal_x, -0.002, spot_z], [0.28, 0.002, 0.28]))
    # The arc outside the box, of short straight pieces.
    radius = 3.2
    limit = math.acos(2.0 / radius)
    steps = 9
    for k in range(steps):
        a = -limit + (2 * limit) * (k + 0.5) / steps
        length = 2 * radius * math.sin(limit / steps) + 0.04
        px = goal_x + radius * math.sin(a)
        pz = spot_z - radius * math.cos(a)
        parts.append(obj(None, "Arc", [mesh("Box", LINE_WHITE)], position=[px, -0.002, pz],
                         rotation=[0, -math.degrees(a), 0], scale=[length, 0.004, w]))
    for side in (-1, 1):
        parts.append(line(side * 17.5, goal_z - 14, w, 40))
    return obj(None, "Markings", children=parts)


def goal_net(goal_width, height=3.0, depth=1.6):
    """A mesh of thin cords on the back, sides and roof of the goal, and a faint cloth behind it."""
    half = goal_width / 2
    cord = [0.94, 0.95, 0.97, 1]
    parts = []
    mesh_step = 0.38
    columns = int(goal_width / mesh_step)
    for k in range(columns + 1):
        x = -half + goal_width * k / columns
        parts.append(piece("Cord", "Box", cord, [x, height / 2, depth], [0.025, height, 0.025]))
        parts.append(piece("Cord", "Box", cord, [x, height, depth / 2], [0.025, 0.025, depth]))
    rows = int(height / mesh_step)
    for k in range(rows + 1):
        y = height * k / rows
        parts.append(piece("Cord", "Box", cord, [0, y, depth], [goal_width, 0.025, 0.025]))
        for side in (-1, 1):
            parts.append(piece("Cord", "Box", cord, [side * half, y, depth / 2], [0.025, 0.025, depth]))
    for k in range(1, int(depth / mesh_step) + 1):
        z = depth * k / (int(depth / mesh_step) + 1)
        parts.append(piece("Cord", "Box", cord, [0, height, z], [goal_width, 0.025, 0.025]))
        for side in (-1, 1):
            parts.append(piece("Cord", "Box", cord, [side * half, height / 2, z], [0.025, height, 0.025]))
    # Supports at the back corners, and the cloth that makes the net read as one surface.
    for side in (-1, 1):
        parts.append(piece("Support", "Cylinder", [0.85, 0.86, 0.9, 1], [side * half, height / 2, depth],
                           [0.08, height / 2, 0.08]))
    parts.append(piece("Cloth", "Box", [0.92, 0.94, 1.0, 0.22], [0, height / 2, depth + 0.02],
                       [goal_width, height, 0.02]))
    return parts


def goal(p, goal_x, goal_z, goal_width, score_target):
    half = goal_width / 2
    mouth_tag = None if score_target else "ScoreDeterminator"
    post_radius = 0.3
    children = [
        obj(f"{p}mouth", "GoalMouth", [comp("BoxCollider", {"isTrigger": True, "size": [1, 1, 1]}, f"{p}gate")],
            position=[0, 1.5, 0.4], scale=[goal_width, 3, 0.8], tag=mouth_tag, layer="IgnoreAtEnd"),
        # Round posts; their colliders stay the boxes the shot has always played against.
        obj(f"{p}postL", "PostLeft", [mesh("Cylinder", WHITE),
                                      comp("BoxCollider", {"isTrigger": False, "size": [1, 2, 1]})],
            position=[-half - 0.15, 1.5, 0], scale=[post_radius, 1.5, post_radius], tag="PhysicalObject"),
        obj(f"{p}postR", "PostRight", [mesh("Cylinder", WHITE),
                                       comp("BoxCollider", {"isTrigger": False, "size": [1, 2, 1]})],
            position=[half + 0.15, 1.5, 0], scale=[post_radius, 1.5, post_radius], tag="PhysicalObject"),
        obj(f"{p}bar", "Crossbar", [mesh("Cylinder", WHITE),
                                    comp("BoxCollider", {"isTrigger": False, "size": [1, 2, 1]})],
            position=[0, 3.15, 0], rotation=[0, 0, 90], scale=[post_radius, (goal_width + 0.6) / 2, post_radius],
            tag="PhysicalObject"),
        obj(f"{p}net", "Net", children=goal_net(goal_width)),
    ]
    if score_target:
        tx, ty = score_target
        children.append(obj(f"{p}target", "ScoreTarget",
                            [mesh("Cylinder", [0.95, 0.18, 0.2, 1]),
                             comp("SphereCollider", {"isTrigger": True, "radius": 0.5}),
                             comp("TargetScoreDeterminator")],
                            position=[tx, ty, 0.2], rotation=[90, 0, 0], scale=[1.4, 0.1, 1.4],
                            tag="ScoreDeterminator", layer="IgnoreAtEnd"))
        children.append(obj(None, "TargetRings", children=[
            piece("Ring", "Cylinder", WHITE, [0, 0, -0.12], [1.0, 0.02, 1.0], [90, 0, 0]),
            piece("Bull", "Cylinder", [0.95, 0.18, 0.2, 1], [0, 0, -0.15], [0.55, 0.02, 0.55], [90, 0, 0]),
            piece("Eye", "Cylinder", [1.0, 0.86, 0.2, 1], [0, 0, -0.18], [0.2, 0.02, 0.2], [90, 0, 0]),
        ], position=[tx, ty, 0.2]))
    return obj(f"{p}goal", "Goal", position=[goal_x, 0, goal_z], children=children)


def coin(p, i, pos):
    return obj(f"{p}coin{i}", f"Coin{i}", [mesh("Cylinder", [1.0, 0.8, 0.12, 1], shadow=True),
                                          comp("SphereCollider", {"isTrigger": True, "radius": 0.6})],
               position=pos, rotation=[90, 0, 0], scale=[0.8, 0.12, 0.8], tag="Collectable", children=[
                   # A raised face on both sides (local y is the coin's axis).
                   piece("Face", "Cylinder", [1.0, 0.92, 0.45, 1], [0, 0, 0], [0.7, 1.25, 0.7])])


# --- levels ----------------------------------------------------------------------------------------

def sub_level(p, no, active, ball_x=0.0, goal_x=0.0, goal_width=6.0, goal_z=14.0, walls=(), coins=(),
              score_target=None):
    """One sub-level group: ground, ball, path, goal, backdrop, the shot's controller and its people."""
    children = [
        # The ground the ball lands on; the mown pitch under it is drawn by the environment.
        obj(f"{p}ground", "Ground", [comp("BoxCollider", {"isTrigger": False, "size": [1, 1, 1]})],
            position=[0, -0.1, 8], scale=[24, 0.2, 40], layer="IgnoreAtEnd"),
        markings(goal_x, goal_z, goal_width),
        # The path comes before the ball and the shooter: when a later sub-level is shown, its objects
        # wake in this order, and the ball and the shooter look for the one shown path as they wake.
        obj(f"{p}path", "ShootingPath", [comp("BezierSpline")], children=[
            obj(f"{p}start", "Start", position=[ball_x, 0.5, 0]),
            obj(f"{p}curve", "Curve", position=[(ball_x + goal_x) / 2, 1.5, goal_z / 2]),
            obj(f"{p}end", "Target", position=[goal_x, 1.5, goal_z]),
        ]),
        obj(f"{p}ballStart", "BallStart", position=[ball_x, 0.5, 0]),
        ball(p, ball_x),
        obj(f"{p}shooter", "Shooter", [comp("ShootingController", {
            "initialBallTransform": f"{p}ballStart", "gateBoxCollider": f"{p}gate",
            "backgroundCollider": f"{p}back"})]),
        goal(p, goal_x, goal_z, goal_width, score_target),
        kicker(ball_x),
        # The limit behind the goal that ends a flight as a miss: a trigger, and the surface a drag
        # that leaves the pitch lands on. The stands behind it are the environment's.
        obj(f"{p}background", "Background",
            [comp("BoxCollider", {"isTrigger": True, "size": [1, 1, 1]}, f"{p}back")],
            position=[0, 4, goal_z + 6], scale=[40, 12, 0.5], tag="BackgroundRayLimit"),
    ]
    if not score_target:
        children.append(obj(None, "GoalkeeperSpot", children=[keeper(goal_x, goal_width)],
                            position=[goal_x, 0, goal_z]))
    for i, (pos, scl) in enumerate(walls):
        # The wall's collider is what the ball plays against; the players standing in it are scenery.
        children.append(obj(f"{p}wall{i}", f"Wall{i}", [comp("BoxCollider", {"isTrigger": False, "size": [1, 1, 1]})],
                            position=pos, scale=scl, tag="PhysicalObject", layer="NonTargatableRayObj"))
        children.append(defenders(p, i, pos, scl))
    for i, pos in enumerate(coins):
        children.append(coin(p, i, pos))
    return obj(f"sub{no}", f"SubLevel_{no}", children=children, active=active)


def level(name, subs):
    groups = [sub_level(f"s{i + 1}_", i + 1, i == 0, **s) for i, s in enumerate(subs)]
    refs = [{"subLevelNo": i + 1, "subLevelObjects": f"sub{i + 1}"} for i in range(len(subs))]
    root = obj("level", f"Level_{name}", [comp("LevelBehaviour", {"subLevels": refs})], children=groups)
    return {"objects": [root]}


LEVELS = {
    # The first level teaches the drag, then the curve (its second shot shows the second drawing hint).
    "FirstKick": [dict(), dict(ball_x=-1.5, goal_x=0.5)],
    "ThreeShots": [dict(), dict(ball_x=-2.0, goal_x=1.0), dict(ball_x=2.0, goal_width=5.0,
                                                             walls=[([0, 1, 8], [3, 2, 0.4])])],
    "CoinCurve": [dict(coins=[[-1.5, 1.0, 4], [-2.5, 1.2, 7], [-2.0, 1.4, 10]], score_target=(-2.0, 2.2))],
    "Wall": [dict(walls=[([0, 1.2, 9], [4, 2.4, 0.4])]), dict(ball_x=-1.5, walls=[([-1, 1.2, 9], [3, 2.4, 0.4])])],
    "TwoTargets": [dict(score_target=(2.0, 2.2)), dict(ball_x=1.0, score_target=(-2.0, 0.8))],
    "LongRange": [dict(goal_z=18.0), dict(goal_z=18.0, ball_x=-2.5, coins=[[-2, 1.0, 6], [-1, 1.2, 10]])],
}

SCENE_LEVELS = ["FirstKick", "ThreeShots", "CoinCurve", "Wall", "TwoTargets", "LongRange"]


# --- the scene -------------------------------------------------------------------------------------

def upgrade_tables():
    prices = [0, 50, 120, 220, 350, 520, 750, 1050, 1450, 2000, 2700, 3600]
    income = [{"price": p, "coef": float(c)} for p, c in zip(prices, [25, 30, 35, 40, 46, 52, 60, 68, 77, 87, 98, 110])]
    speed_prices = [0, 60, 140, 250, 400, 600, 850, 1150, 1550, 2100]
    speed = [{"price": p, "coef": round(10.0 + 0.8 * i, 2)} for i, p in enumerate(speed_prices)]
    return income, speed


def game_interface(content_dir):
    path = os.path.join(content_dir, "ui", "GameInterface.json")
    with open(path) as f:
        objects = json.load(f)["objects"]
    if len(objects) != 1:
        sys.exit(f"{path}: expected one root object, found {len(objects)}")
    return objects[0]


def gm_host():
    """The GM client's host component. Its game id, secret key and tracker URL are sample values for
    the local tracker (tools/tracker-dev on its default port); a build for a real tracker sets its own
    here, and curvekick --tracker, --game-id and --secret-key-file replace them for one run."""
    return obj("gmController", "VelGmController", [comp("VelGmController", {
        "_gameId": 1,
        "_secretKey": "local-tracker-sample-key",
        "_trackerUrl": "https://127.0.0.1:8443/tracker",
        "_gameSettings": {"AppStoreId": "", "PersistentProgressEnabled": True, "SubscriptionEnabled": False,
                          "LegacyMarketingEnabled": False}})])


def scene(content_dir):
    income, speed = upgrade_tables()
    objects = [
        obj("gameManager", "GameManager", [
            comp("LevelManager", {"canDraw": True, "collectableCoef": 25, "earnedCoin": 0, "winningLevelReward": 40}),
            comp("UpgradeController", {"income": income, "ballSpeed": speed})]),
        obj("levelController", "LevelController", [
            comp("LevelController", {"_levelList": SCENE_LEVELS, "isTesting": False, "firstLevelNo": 1})]),
        obj("environmentController", "EnvironmentController", [comp("EnvironmentController", {"environments": [
            {"environmentNo": 0, "isLoaded": False, "environmentObject": "Environments/Environment_Meadow"},
            {"environmentNo": 1, "isLoaded": False, "environmentObject": "Environments/Environment_Night"}]})]),
        obj("mainCamera", "Main Camera", [comp("Camera", {"fieldOfView": 60.0, "nearClipPlane": 0.1,
                                                           "farClipPlane": 200.0,
                                                           "backgroundColor": [0.42, 0.7, 0.97, 1]})],
            position=[0, 3, -6], rotation=[12, 0, 0], tag="MainCamera"),
        obj("vcam", "CM vcam", [comp("VirtualCamera", {"followOffset": [0, 3, -6], "lookAtOffset": [0, 0, 8]}, "vcamBody")]),
        obj("cameraRig", "CameraRig", [comp("CameraController", {"vC": "vcamBody"})]),
        obj("inputCatcher", "InputCatcher", [
            comp("PointerTarget", {"fullScreen": True, "order": 0}, "catcher"),
            comp("InputController", {"_raycastCatcher": "catcher", "_multiTouchEnabled": False})]),
        # The drawn aim: a wide, opaque ribbon that keeps the whole drag while the finger is down; the
        # guide starts it at the ball, edges it, marks where the path would land and fades it after.
        obj("painter", "Painter", [comp("TrailRenderer", {"time": 60.0, "startWidth": 0.34, "endWidth": 0.34,
                                                          "minVertexDistance": 0.04,
                                                          "startColor": [1, 0.95, 0.72, 1],
                                                          "endColor": [1, 0.95, 0.72, 1]}),
                                   comp("Painter"), comp("PainterGuide", {"landingMark": "landingMarkRect"})]),
        obj("aimController", "AimController", [comp("AimBehaviour", {"aimObject": "aim"})], children=[
            obj("aim", "AimMarker", [mesh("Cylinder", [1.0, 0.85, 0.2, 0.9], "Unlit")], scale=[0.8, 0.05, 0.8],
                active=False, children=[
                    piece("Centre", "Cylinder", [1.0, 0.3, 0.2, 0.95], [0, 0.2, 0], [0.45, 1.0, 0.45],
                          material="Unlit")])]),
        # The loading screen: the stadium picture, the game's emblem and name, and a progress bar.
        obj("loadingPanel", "LoadingPanel", [
            comp("Canvas", {"sortOrder": 900}),
            comp("Image", {"sprite": "loading_background", "color": [1, 1, 1, 1], "raycastTarget": True}),
            comp("LoadingPanel")], children=[
            obj("loadingLogo", "Logo", [
                comp("UiRect", {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [560, 560],
                                "anchoredPosition": [0, 260]}),
                comp("Image", {"sprite": "logo_ball", "color": [1, 1, 1, 1], "raycastTarget": False})]),
            obj("loadingTitle", "Title", [
                comp("UiRect", {"anchorMin": [0, 0.5], "anchorMax": [1, 0.5], "sizeDelta": [0, 200],
                                "anchoredPosition": [0, -130]}),
                comp("Text", {"text": "CURVE KICK", "fontSize": 140, "bold": True, "color": [1, 1, 1, 1],
                              "raycastTarget": False, "outlineWidth": 8, "outlineColor": [0.08, 0.12, 0.3, 1]})]),
            obj("loadingBar", "ProgressBar", [
                comp("UiRect", {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [640, 56],
                                "anchoredPosition": [0, 330]}),
                comp("Image", {"sprite": "", "color": [0.05, 0.08, 0.2, 0.75], "raycastTarget": False}),
                comp("LoadingProgress", {"fill": "loadingBarFillImage"})], children=[
                obj("loadingBarFill", "Fill", [
                    comp("UiRect", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-12, -12],
                                    "anchoredPosition": [0, 0]}),
                    comp("Image", {"sprite": "", "color": [1, 0.84, 0.2, 1], "raycastTarget": False,
                                   "fillMethod": 1, "fillAmount": 0.12}, "loadingBarFillImage")])]),
            obj("loadingLabel", "Label", [
                comp("UiRect", {"anchorMin": [0, 0], "anchorMax": [1, 0], "sizeDelta": [0, 100],
                                "anchoredPosition": [0, 430]}),
                comp("Text", {"text": "LOADING...", "fontSize": 60, "bold": True, "color": [1, 1, 1, 1],
                              "raycastTarget": False, "outlineWidth": 4, "outlineColor": [0.08, 0.12, 0.3, 1]})])]),
        obj("fader", "Fader", [comp("Canvas", {"sortOrder": 1000}),
                               comp("Image", {"color": [0.05, 0.05, 0.08, 1], "raycastTarget": False}),
                               comp("CrossfadeBehaviour", {"CrossfadeIn": 0.35, "CrossfadeOut": 0.1})]),
        game_interface(content_dir),
        gm_host(),
    ]
    return {"objects": objects}


# --- environments ----------------------------------------------------------------------------------

class Palette:
    def __init__(self, **values):
        self.__dict__.update(values)


DAY = Palette(
    sky_low=[0.72, 0.88, 1.0, 1], sky_high=[0.36, 0.64, 0.98, 1], grass_a=[0.33, 0.72, 0.27, 1],
    grass_b=[0.27, 0.63, 0.22, 1], surround=[0.22, 0.52, 0.2, 1], stand=[0.78, 0.8, 0.86, 1],
    stand_edge=[0.6, 0.63, 0.7, 1], roof=[0.92, 0.93, 0.96, 1], roof_under=[0.38, 0.4, 0.46, 1],
    seats=[[0.12, 0.42, 0.85, 1], [0.9, 0.2, 0.22, 1]], crowd_shirts=[
        [0.95, 0.25, 0.25, 1], [1.0, 1.0, 1.0, 1], [0.2, 0.45, 0.9, 1], [1.0, 0.8, 0.2, 1],
        [0.25, 0.75, 0.4, 1], [0.95, 0.55, 0.2, 1]], skin=[[0.96, 0.76, 0.6, 1], [0.7, 0.5, 0.35, 1],
                                                          [0.45, 0.3, 0.2, 1]],
    boards=[[0.1, 0.4, 0.95, 1], [1.0, 0.78, 0.1, 1], [0.95, 0.2, 0.25, 1], [0.15, 0.75, 0.45, 1]],
    board_unlit=False, tower=[0.7, 0.72, 0.78, 1], lamp=[0.98, 0.98, 0.92, 1], beams=False,
    clouds=True, stars=False, veil=None,
    light=dict(lightDirection=[-0.35, -1.0, 0.45], lightColor=[1.0, 0.97, 0.9, 1], ambientColor=[0.45, 0.48, 0.55, 1],
               shadowStrength=0.4))

NIGHT = Palette(
    sky_low=[0.1, 0.14, 0.32, 1], sky_high=[0.02, 0.03, 0.1, 1], grass_a=[0.17, 0.5, 0.22, 1],
    grass_b=[0.11, 0.38, 0.16, 1], surround=[0.05, 0.16, 0.07, 1], stand=[0.26, 0.28, 0.36, 1],
    stand_edge=[0.18, 0.19, 0.26, 1], roof=[0.3, 0.32, 0.4, 1], roof_under=[0.1, 0.1, 0.14, 1],
    seats=[[0.1, 0.22, 0.5, 1], [0.5, 0.12, 0.16, 1]], crowd_shirts=[
        [0.6, 0.16, 0.18, 1], [0.65, 0.65, 0.7, 1], [0.14, 0.26, 0.55, 1], [0.65, 0.52, 0.14, 1],
        [0.16, 0.45, 0.26, 1], [0.6, 0.35, 0.14, 1]], skin=[[0.6, 0.47, 0.38, 1], [0.45, 0.32, 0.24, 1],
                                                             [0.3, 0.2, 0.14, 1]],
    boards=[[0.2, 0.55, 1.0, 1], [1.0, 0.82, 0.2, 1], [1.0, 0.3, 0.35, 1], [0.25, 0.95, 0.55, 1]],
    board_unlit=True, tower=[0.3, 0.32, 0.38, 1], lamp=[1.0, 0.98, 0.85, 1], beams=True,
    clouds=False, stars=True, veil=[0.02, 0.03, 0.12, 0.5],
    # Floodlight: cooler and dimmer than the sun, from high over the pitch, so what faces the camera
    # stays lit; more ambient blue, darker shadows.
    light=dict(lightDirection=[-0.25, -1.0, 0.3], lightColor=[0.82, 0.86, 1.0, 1], ambientColor=[0.34, 0.36, 0.5, 1],
               shadowStrength=0.55))


def pitch(pal):
    """Mowing stripes across the view, and the grass around the pitch."""
    parts = []
    depth = 2.5
    for k in range(-8, 24):
        parts.append(piece("Stripe", "Box", pal.grass_a if k % 2 == 0 else pal.grass_b,
                           [0, -0.054, k * depth + depth / 2], [36, 0.1, depth]))
    for side in (-1, 1):
        parts.append(piece("Surround", "Box", pal.surround, [side * 24, -0.06, 20], [12, 0.1, 80]))
    parts.append(piece("Surround", "Box", pal.surround, [0, -0.06, 66], [60, 0.1, 12]))
    return obj(None, "Pitch", children=parts)


def boards(pal, z, half_width):
    material = "Unlit" if pal.board_unlit else "Lit"
    parts = []
    count = 10
    width = 2 * half_width / count
    for k in range(count):
        x = -half_width + width * (k + 0.5)
        parts.append(piece("Board", "Box", pal.boards[k % len(pal.boards)], [x, 0.55, z], [width - 0.05, 1.0, 0.2],
                           material=material))
        parts.append(piece("BoardText", "Box", WHITE, [x, 0.58, z - 0.11], [width * 0.55, 0.3, 0.02],
                           material=material))
    return obj(None, "Boards", children=parts)


def stand(pal, name, origin, rows, width, yaw, seed):
    """Tiers of seats rising away from the pitch, a spectator on most seats, a roof on top."""
    parts = []
    tier_depth, tier_rise = 1.3, 0.9
    for r in range(rows):
        y = 0.6 + r * tier_rise
        z = r * tier_depth
        parts.append(piece("Tier", "Box", pal.stand if r % 2 == 0 else pal.stand_edge,
                           [0, y / 2, z + tier_depth / 2], [width, y, tier_depth]))
        seat_color = pal.seats[(r // 3) % len(pal.seats)]
        parts.append(piece("Seats", "Box", seat_color, [0, y + 0.12, z + 0.75], [width, 0.24, 0.5]))
        per_row = int(width / 1.25)
        for s in range(per_row):
            h = (seed * 7919 + r * 131 + s * 17) % 97
            if h < 14:
                continue  # empty seat
            x = -width / 2 + width * (s + 0.5) / per_row + ((h % 5) - 2) * 0.05
            shirt = pal.crowd_shirts[h % len(pal.crowd_shirts)]
            skin = pal.skin[(h // 7) % len(pal.skin)]
            up = 0.15 if h % 9 == 0 else 0.0  # a few stand up
            parts.append(piece("Fan", "Box", shirt, [x, y + 0.45 + up, z + 0.55], [0.6, 0.6, 0.4]))
            # A block head: at a few pixels on screen it reads as a head, at 12 triangles instead of 288.
            parts.append(piece("FanHead", "Box", skin, [x, y + 0.95 + up, z + 0.55], [0.32, 0.34, 0.32]))
            if h % 11 == 0:  # an arm in the air
                parts.append(piece("FanArm", "Box", shirt, [x + 0.3, y + 1.05 + up, z + 0.55], [0.14, 0.6, 0.14],
                                   rotation=[0, 0, -15]))
    top = 0.6 + rows * tier_rise
    back = rows * tier_depth
    parts.append(piece("BackWall", "Box", pal.stand_edge, [0, (top + 2.5) / 2, back + 0.3], [width, top + 2.5, 0.6]))
    parts.append(piece("Roof", "Box", pal.roof, [0, top + 2.8, back / 2 + 0.8], [width + 1, 0.5, back + 2.4],
                       rotation=[-6, 0, 0]))
    parts.append(piece("RoofEdge", "Box", pal.roof_under, [0, top + 2.35, -0.5], [width + 1, 0.5, 0.4]))
    for k in range(4):  # none in the middle, where it would stand over the goal
        x = -width / 2 + width * (k + 0.5) / 4
        parts.append(piece("Pillar", "Cylinder", pal.roof_under, [x, (top + 2.5) / 2, -0.2],
                           [0.18, (top + 2.5) / 2, 0.18]))
    return obj(None, name, children=parts, position=origin, rotation=[0, yaw, 0])


def floodlight(pal, name, position, aim):
    x, y, z = position
    parts = [piece("Mast", "Cylinder", pal.tower, [x, y / 2, z], [0.5, y / 2, 0.5])]
    facing = [aim[0] - x, aim[1] - y, aim[2] - z]
    head = obj(None, "Head", children=[
        piece("Frame", "Box", pal.tower, [0, 0, 0.1], [4.2, 2.6, 0.3]),
        *[piece("Lamp", "Box", pal.lamp, [-1.5 + c * 1.0, -0.8 + r * 0.8, -0.08], [0.8, 0.6, 0.1],
                material="Unlit") for r in range(3) for c in range(4)],
    ], position=[x, y + 1.2, z], rotation=euler_facing([-v for v in facing]))  # lamps (on -z) face the aim
    parts.append(head)
    if pal.beams:
        length = math.sqrt(sum(v * v for v in facing))
        middle = [x + facing[0] / 2, y + 1.2 + facing[1] / 2, z + facing[2] / 2]
        # A cone of light from the lamps down to the pitch (apex at the lamps).
        parts.append(piece("Beam", "Cone", [1.0, 0.97, 0.8, 0.13], middle, [8, length, 8],
                           euler_up_along([-v for v in facing]), material="Unlit"))
        parts.append(piece("Glow", "Sphere", [1.0, 0.97, 0.85, 0.25], [x, y + 1.2, z], [9, 6, 9],
                           material="Unlit"))
    return obj(None, name, children=parts)


def sky(pal):
    parts = []
    bands = 6
    for k in range(bands):
        t = k / (bands - 1)
        parts.append(piece("Sky", "Box", mix(pal.sky_low, pal.sky_high, t), [0, 6 + k * 12, 110], [320, 12.2, 1],
                           material="Unlit"))
    parts.append(piece("Sky", "Box", pal.sky_low, [0, -10, 110], [320, 20, 1], material="Unlit"))
    if pal.clouds:
        for i, (x, y, s) in enumerate([(-30, 34, 14), (-8, 40, 10), (22, 36, 16), (45, 44, 12), (4, 30, 8)]):
            for j, (dx, dy, f) in enumerate([(0, 0, 1.0), (-0.55, -0.15, 0.7), (0.6, -0.2, 0.65)]):
                parts.append(piece("Cloud", "Sphere", [1, 1, 1, 1], [x + dx * s, y + dy * s, 104 - i],
                                   [s * f, s * f * 0.45, 1], material="Unlit"))
    if pal.stars:
        for i in range(60):
            h = (i * 7919) % 1000
            x = -90 + (h * 37 % 180)
            y = 22 + (h * 13 % 55)
            size = 0.35 + (h % 3) * 0.2
            parts.append(piece("Star", "Sphere", [1, 1, 0.92, 1], [x, y, 105], [size, size, size], material="Unlit"))
        parts.append(piece("Moon", "Sphere", [1.0, 0.98, 0.88, 1], [-34, 52, 104], [7, 7, 1], material="Unlit"))
    return obj(None, "Sky", children=parts)


def environment(name, pal):
    children = [
        sky(pal),
        pitch(pal),
        boards(pal, 27.5, 20),
        stand(pal, "StandBehindGoal", [0, 0, 29], 9, 44, 0, 1),
        stand(pal, "StandLeft", [-19, 0, 18], 7, 40, -90, 2),
        stand(pal, "StandRight", [19, 0, 18], 7, 40, 90, 3),
    ]
    for side in (-1, 1):
        children.append(piece("SideBoards", "Box", pal.boards[0], [side * 17.8, 0.55, 10], [0.2, 1.0, 36],
                              material="Unlit" if pal.board_unlit else "Lit"))
    if pal.veil:
        # Night: a dark veil in front of the stands leaves them in the dark while the floodlit pitch,
        # the goal, the players and the glowing boards in front of it stay bright (one draw call).
        children.append(piece("NightVeil", "Box", pal.veil, [0, 6, 28.4], [90, 12.4, 0.05], material="Unlit"))
    # Over the corners behind the goal, high enough to clear the roofs, in sight above the goal.
    for i, (x, z) in enumerate([(-15, 40), (15, 40)]):
        children.append(floodlight(pal, f"Floodlight{i}", [x, 12.5, z], [x * 0.25, 0, 10]))
    # The environment brings its own light: the night stadium dims the sun to floodlight.
    components = [comp("EnvironmentLighting", pal.light)]
    return {"objects": [obj("environment", f"Environment_{name}", components, children=children)]}


# --- writing ---------------------------------------------------------------------------------------

def dumps(value, indent=0, width=110):
    """JSON with one level of indentation per nesting, any part that fits in `width` on one line."""
    flat = json.dumps(value, separators=(", ", ": "))
    if len(flat) + indent <= width or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 1)
    if isinstance(value, dict):
        items = [f"{pad}{json.dumps(k)}: {dumps(v, indent + 1, width)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(v, indent + 1, width) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def write(root, rel, data):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Through a temporary file, so that a game starting meanwhile never reads half a file.
    with open(path + ".tmp", "w") as f:
        f.write(dumps(data))
        f.write("\n")
    os.replace(path + ".tmp", path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    arguments = sys.argv[1:]
    scene_only = "--scene-only" in arguments
    arguments = [a for a in arguments if a != "--scene-only"]
    root = arguments[0] if arguments else os.path.join(here, "..", "..", "content")
    write(root, "scenes/SampleScene.json", scene(root))
    if scene_only:
        return
    for name, subs in LEVELS.items():
        write(root, f"Levels/Level_{name}.json", level(name, subs))
    write(root, "Environments/Environment_Meadow.json", environment("Meadow", DAY))
    write(root, "Environments/Environment_Night.json", environment("Night", NIGHT))


if __name__ == "__main__":
    main()
