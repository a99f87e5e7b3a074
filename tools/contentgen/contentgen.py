#!/usr/bin/env python3
"""Writes the game's scene, level templates and environment templates.

    python3 tools/contentgen/contentgen.py [--scene-only] [CONTENT_DIR]   (default: this repository's content/)

Writes content/scenes/SampleScene.json, content/Levels/Level_*.json,
content/Environments/Environment_*.json, the characters' animations content/Animations/*.json and the
turrets' bullet content/Actors/Bullet.json. The interface (content/ui/GameInterface.json, edited by hand)
is read and copied unchanged into the scene, so run this again after every change to that file.

Look: everything is built from the renderer's primitives. Opaque objects of one primitive and material
are drawn together whatever their colours, so detail made of many small opaque pieces (net meshes,
crowd, markings, mowing stripes) costs almost nothing; transparent pieces each cost a draw call and are
kept few. Scenery has no colliders: only the pieces the shot plays against (ground, posts, crossbar,
goal mouth, backdrop limit, walls, pickups, score targets) take part in physics.

Where things are: the goal line is at z = GOAL_Z (14), the backdrop limit 6 units behind it; the ball
rests at z = 0, or further back for long shots. The environment draws everything that stays put: the
stands, sky and lights, the mown pitch with its markings, and the goal. A sub-level holds what its shot
plays against: the ground and goal colliders, the ball and its path, the kicker and the actors (keeper,
defenders, turrets, sliding barriers, breakable props, pickups, score targets).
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
    """Twelve dark patches on the icosahedron's corners: the classic ball, and its spin shows.

    Each patch is the outer half of a flattened sphere (a dome, open toward the ball's centre): its
    inner half lies wholly inside the ball, where it would only cost triangles."""
    phi = (1 + math.sqrt(5)) / 2
    corners = []
    for a in (-1, 1):
        for b in (-phi, phi):
            corners += [(0, a, b), (a, b, 0), (b, 0, a)]
    patches = []
    for i, (x, y, z) in enumerate(corners):
        n = math.sqrt(x * x + y * y + z * z)
        d = (x / n, y / n, z / n)
        patches.append(piece(f"Patch{i}", "Dome", [0.12, 0.12, 0.16, 1], [0.43 * v for v in d],
                             [0.36, 0.36, 0.2], euler_facing(d)))
    return patches


# --- where things are --------------------------------------------------------------------------------

GOAL_Z = 14.0          # the goal line; the environment draws the goal there
GOAL_WIDTH = 6.0
GOAL_HEIGHT = 3.0
# A step off his line: a ball he stops does not roll over it on its way down.
KEEPER_Z = GOAL_Z - 1.0
BALL_HEIGHT = 0.5
# Volumes only the actors feel (save areas, walker borders, breakables) and the bullets: no drag or
# aim ray stops on them.
NO_RAY = "IgnoreRaycast"


# --- pitch markings and the goal, drawn by the environment -----------------------------------------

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


def goal_frame():
    """The goal as the environment draws it: round posts, the bar and the net (the level holds its
    colliders, see goal_colliders)."""
    half = GOAL_WIDTH / 2
    post_radius = 0.3
    return obj(None, "Goal", position=[0, 0, GOAL_Z], children=[
        piece("PostLeft", "Cylinder", WHITE, [-half - 0.15, 1.5, 0], [post_radius, 1.5, post_radius]),
        piece("PostRight", "Cylinder", WHITE, [half + 0.15, 1.5, 0], [post_radius, 1.5, post_radius]),
        piece("Crossbar", "Cylinder", WHITE, [0, 3.15, 0], [post_radius, (GOAL_WIDTH + 0.6) / 2, post_radius],
              rotation=[0, 0, 90]),
        obj(None, "Net", children=goal_net(GOAL_WIDTH))])


# --- characters ------------------------------------------------------------------------------------
#
# A character is a rig of primitives under a "Body" object: legs and arms hang from pivots at the hips
# and shoulders, the head sits on a neck pivot, so the animation clips (content/Animations) turn limbs
# about their joints. Paths in the clips: Body, Body/LegL, Body/LegR, Body/ArmL, Body/ArmR, Body/Head.
# Rigs are built facing -z (toward the ball) when `facing` is -1, with no turn of their own, so the
# clips' x is the pitch's x.

def limb(name, pivot, rotation, mesh_piece, end_piece):
    return obj(None, name, children=[mesh_piece, end_piece], position=pivot, rotation=rotation)


def rig_body(jersey, shorts, socks, hair, skin=SKIN, gloves=None, arms_out=12.0, facing=1, number=True,
             components=(), id_=None, tag=None, layer=None):
    f = facing
    shoe = [0.1, 0.1, 0.12, 1]
    parts = []
    for side, name in ((-1, "LegL"), (1, "LegR")):
        parts.append(limb(name, [side * 0.17, 0.72, 0], None,
                          piece("Leg", "Capsule", socks, [0, -0.3, 0], [0.22, 0.3, 0.22]),
                          piece("Shoe", "Box", shoe, [0, -0.65, 0.06 * f], [0.24, 0.14, 0.42])))
    parts.append(piece("Shorts", "Box", shorts, [0, 0.86, 0], [0.6, 0.32, 0.36]))
    parts.append(piece("Shirt", "Box", jersey, [0, 1.3, 0], [0.66, 0.62, 0.4]))
    if number:
        parts.append(piece("Number", "Box", WHITE, [0, 1.34, -0.205 * f], [0.2, 0.28, 0.02]))
    for side, name in ((-1, "ArmL"), (1, "ArmR")):
        hand = (obj(None, "Glove", [mesh("Sphere", gloves), comp("SphereCollider", {"isTrigger": False, "radius": 0.9}),
                                    comp("GoalKeeperTouch")],
                    position=[0, -0.55, 0], scale=[0.28, 0.28, 0.28], tag="PhysicalObject", layer="IgnoreAtEnd")
                if gloves else piece("Hand", "Sphere", skin, [0, -0.55, 0], [0.16, 0.16, 0.16]))
        parts.append(limb(name, [side * 0.4, 1.54, 0], [0, 0, side * arms_out],
                          piece("Arm", "Capsule", jersey if gloves else skin, [0, -0.26, 0], [0.17, 0.26, 0.17]),
                          hand))
    parts.append(obj(None, "Head", children=[
        piece("Face", "Sphere", skin, [0, 0.25, 0], [0.48, 0.5, 0.48]),
        piece("Hair", "Sphere", hair, [0, 0.36, -0.04 * f], [0.5, 0.36, 0.5])], position=[0, 1.61, 0]))
    return obj(id_, "Body", list(components), children=parts, tag=tag, layer=layer)


HOME = dict(jersey=[0.9, 0.16, 0.18, 1], shorts=[0.98, 0.98, 0.98, 1], socks=[0.9, 0.16, 0.18, 1],
            hair=[0.25, 0.15, 0.08, 1])
AWAY = dict(jersey=[0.14, 0.32, 0.85, 1], shorts=[0.1, 0.14, 0.35, 1], socks=[0.96, 0.96, 0.96, 1],
            hair=[0.1, 0.08, 0.06, 1])
KEEPER = dict(jersey=[0.98, 0.78, 0.1, 1], shorts=[0.12, 0.12, 0.14, 1], socks=[0.98, 0.78, 0.1, 1],
              hair=[0.55, 0.32, 0.12, 1])
KEEPER_ARMS_OUT = 40.0
DEFENDER_ARMS_OUT = 6.0
KICKER_ARMS_OUT = 12.0


def kinematic_body():
    return comp("Rigidbody", {"mass": 1.0, "useGravity": False, "isKinematic": True})


def kicker(p, ball_x, ball_z):
    """Behind and to the left of the ball, turned toward it: he winds up while the path is drawn."""
    sparkle = obj(f"{p}levelUp", "LevelUpSparkle", [comp("ParticleSystem", {
        "playOnAwake": False, "burstCount": 36, "startLifetime": 0.9, "startSpeed": 3.5, "spreadAngle": 30.0,
        "startSize": 0.22, "endSize": 0.04, "startColor": [1.0, 0.92, 0.35, 1], "endColor": [1.0, 0.6, 0.1, 0],
        "gravityModifier": 0.3}, f"{p}levelUpFx")], position=[0, 1.2, 0])
    body = rig_body(arms_out=KICKER_ARMS_OUT, **HOME)
    return obj(f"{p}kicker", "Kicker", [comp("Animator", {"controller": "Animations/Kicker"}),
                                        comp("KickerBehavior", {"levelUpParticle": f"{p}levelUpFx"})],
               children=[body, sparkle], position=[ball_x - 1.35, 0, ball_z - 0.5], rotation=[0, 50, 0])


# The keeper's save areas across the goal mouth (x from the goal's centre): the left and right ones
# reach as far as his dive does, the middle one as high as his leap.
KEEPER_STYLES = {
    # reach: how far out his gloves get in a dive; height: how high they are then; leap: how far up he
    # jumps for the middle.
    "Lazy": dict(reach=1.8, height=0.9, leap=0.45),
    "Mid": dict(reach=2.3, height=1.2, leap=0.65),
    "Long": dict(reach=2.8, height=1.5, leap=0.85),
}
AREA_EDGE = 0.6  # the middle area is |x| < AREA_EDGE


def keeper(p, style="Mid", areas=("left", "centre", "right")):
    """The goalkeeper on his line, with his save areas (triggers only he uses) in the goal mouth."""
    k = KEEPER_STYLES[style]
    spans = {"left": (-k["reach"], -AREA_EDGE, 2.2), "centre": (-AREA_EDGE, AREA_EDGE, GOAL_HEIGHT),
             "right": (AREA_EDGE, k["reach"], 2.2)}
    area_objects, area_refs = [], []
    for name in areas:
        x0, x1, top = spans[name]
        cid = f"{p}area_{name}"
        area_refs.append(cid)
        area_objects.append(obj(None, f"SaveArea_{name}", [comp("BoxCollider", {"isTrigger": True, "size": [1, 1, 1]}, cid)],
                                position=[(x0 + x1) / 2, top / 2, 0.2], scale=[x1 - x0, top, 0.4], layer=NO_RAY))
    body = rig_body(gloves=[0.25, 0.9, 0.35, 1], arms_out=KEEPER_ARMS_OUT, facing=-1, number=False,
                    components=[comp("BoxCollider", {"isTrigger": False, "center": [0, 1.15, 0], "size": [0.72, 1.55, 0.45]}),
                                comp("GoalKeeperTouch")], tag="PhysicalObject", layer="IgnoreAtEnd", **KEEPER)
    keeper_object = obj(f"{p}keeper", "Goalkeeper", [
        kinematic_body(), comp("Animator", {"controller": f"Animations/Keeper_{style}"}),
        comp("GoalKeeperBehavior", {"keeperAreas": area_refs})], children=[body], position=[0, 0, KEEPER_Z])
    return [obj(None, "SaveAreas", children=area_objects, position=[0, 0, GOAL_Z]), keeper_object]


HAIRS = [[0.1, 0.08, 0.06, 1], [0.45, 0.28, 0.12, 1], [0.85, 0.7, 0.35, 1], [0.2, 0.12, 0.08, 1]]
MOTIONS = {"idle": 0, "danceOne": 1, "danceTwo": 2, "chicken": 3, "walk": 4}


def defender(id_, name, x, z, k, motion=None, direction=0):
    """One defender: solid from head to toe, jumping when the ball is kicked. motion None: a random
    standing motion; else one of MOTIONS."""
    kit = dict(AWAY, hair=HAIRS[k % len(HAIRS)])
    body = rig_body(arms_out=DEFENDER_ARMS_OUT, facing=-1, number=False, tag="PhysicalObject",
                    layer="NonTargatableRayObj",
                    components=[comp("BoxCollider", {"isTrigger": False, "center": [0, 1.05, 0], "size": [0.8, 2.1, 0.45]})],
                    **kit)
    fields = {"isRandom": motion is None, "idleMotion": MOTIONS.get(motion, 0), "walkingDir": direction}
    return obj(id_, name, [kinematic_body(),
                           # Feels the walker borders; the ball passes it by.
                           comp("BoxCollider", {"isTrigger": True, "center": [0, 1.0, 0], "size": [0.5, 1.6, 0.3]}),
                           comp("Animator", {"controller": "Animations/Defender"}),
                           comp("BarrageBehavior", fields)],
               children=[body], position=[x, 0, z], layer=NO_RAY)


def wall(p, i, x, z, count, motion=None):
    """A wall of defenders shoulder to shoulder, centred on x."""
    step = 0.8
    players = [defender(f"{p}wall{i}_{k}", f"Defender{k}", x + (k - (count - 1) / 2) * step, z, i + k, motion)
               for k in range(count)]
    return obj(f"{p}wall{i}", f"Wall{i}", children=players)


def walker(p, i, x0, x1, z, direction=0):
    """A defender walking sideways between two borders, turning back at each."""
    borders = []
    for j, x in enumerate((x0, x1)):
        borders.append(obj(None, f"WalkerBorder{j}", [comp("BoxCollider", {"isTrigger": True, "size": [1, 1, 1]})],
                           position=[x, 1.0, z], scale=[0.3, 2.0, 1.2], tag="WalkerBorder", layer=NO_RAY, children=[
                               # A training pole marks the turn.
                               piece("Pole", "Cylinder", [1.0, 0.45, 0.1, 1], [0, 0, 0], [0.25, 0.5, 0.08])]))
    start = x0 + 0.9 if direction == 0 else x1 - 0.9
    return obj(f"{p}walker{i}", f"Walker{i}", children=[
        defender(f"{p}walker{i}_d", "Defender", start, z, i + 2, "walk", direction), *borders])


def coin(p, i, pos):
    burst = obj(f"{p}coinBurst{i}", f"CoinBurst{i}", [comp("ParticleSystem", {
        "playOnAwake": False, "burstCount": 24, "startLifetime": 0.6, "startSpeed": 4.0, "spreadAngle": 80.0,
        "startSize": 0.2, "endSize": 0.05, "startColor": [1.0, 0.86, 0.2, 1], "endColor": [1.0, 0.6, 0.1, 0],
        "gravityModifier": 0.6}, f"{p}coinBurstFx{i}")], position=pos)
    pickup = obj(f"{p}coin{i}", f"Coin{i}", [
        mesh("Cylinder", [1.0, 0.8, 0.12, 1], shadow=True), comp("SphereCollider", {"isTrigger": True, "radius": 0.6}),
        # Local z points down: it spins about the vertical and bobs up and down.
        comp("CollectableAnimation", {
            "isAnimated": True, "isRotating": True, "isFloating": True, "isScaling": True,
            "rotationAngle": [0, 0, 140], "rotationSpeed": 1.0, "floatSpeed": 0.003, "floatRate": 0.8,
            "startScale": [0.8, 0.12, 0.8], "endScale": [0.92, 0.14, 0.92], "scaleSpeed": 3.0, "scaleRate": 0.5,
            "explosionParticle": f"{p}coinBurstFx{i}"})],
        position=pos, rotation=[90, 0, 0], scale=[0.8, 0.12, 0.8], tag="Collectable", children=[
            # A raised face on both sides (local y is the coin's axis).
            piece("Face", "Cylinder", [1.0, 0.92, 0.45, 1], [0, 0, 0], [0.7, 1.25, 0.7])])
    return [pickup, burst]


def turret(p, i, side, z, height=1.2, spawn_time=2.0, life=3.0):
    """A turret beside the goal area firing across it (in sight of the camera behind the ball); its
    bullets knock the ball off its path."""
    dark = [0.2, 0.22, 0.26, 1]
    accent = [0.95, 0.35, 0.15, 1]
    x = side * 4.6
    return obj(f"{p}turret{i}", f"Turret{i}", [
        comp("GunBehavior", {"bullet": "Actors/Bullet", "spawnTime": spawn_time, "spawnPoint": f"{p}muzzle{i}",
                             "bulletLifeTime": life})],
        position=[x, 0, z], rotation=[0, -side * 90, 0], children=[
            piece("Base", "Cylinder", dark, [0, height * 0.35, 0], [0.9, height * 0.35, 0.9]),
            piece("Head", "Box", accent, [0, height, 0], [0.9, 0.7, 1.0]),
            piece("Barrel", "Cylinder", dark, [0, height, 0.8], [0.3, 0.45, 0.3], rotation=[90, 0, 0]),
            piece("Ring", "Cylinder", accent, [0, height, 1.15], [0.38, 0.06, 0.38], rotation=[90, 0, 0]),
            obj(f"{p}muzzle{i}", "Muzzle", position=[0, height, 1.4])])


def bullet_template():
    return {"objects": [obj("bullet", "Bullet", [
        mesh("Sphere", [0.15, 0.15, 0.18, 1]),
        comp("SphereCollider", {"isTrigger": False, "radius": 0.5}),
        # As heavy as the ball: what it hits, it pushes away at about its own 7 units a second.
        comp("Rigidbody", {"mass": 1.0, "useGravity": False, "isKinematic": False}),
        comp("BulletBehavior", {"speed": 7.0})],
        # Hidden as made: a bullet wakes, and is launched, when its turret shows it.
        scale=[0.7, 0.7, 0.7], tag="PhysicalObject", layer=NO_RAY, active=False, children=[
            piece("Glow", "Sphere", [1.0, 0.45, 0.15, 1], [0, 0, 0.25], [0.6, 0.6, 0.6], material="Unlit")])]}


def slider(p, i, a, b, speed, size=(1.6, 1.8, 0.4)):
    """A barrier sliding from a to b and back (20 / speed seconds each way)."""
    stripes = [piece("Stripe", "Box", [0.95, 0.2, 0.15, 1] if k % 2 == 0 else WHITE,
                     [-0.5 + (k + 0.5) / 5, 0, -0.51], [0.2, 1.0, 0.02]) for k in range(5)]
    block = obj(f"{p}slider{i}_block", "Barrier", [
        mesh("Box", [0.96, 0.96, 0.96, 1]), comp("BoxCollider", {"isTrigger": False, "size": [1, 1, 1]}), kinematic_body()],
        position=a, scale=list(size), tag="PhysicalObject", layer="NonTargatableRayObj", children=stripes)
    rail_x = (a[0] + b[0]) / 2
    rail_len = abs(b[0] - a[0]) + size[0]
    return obj(f"{p}slider{i}", f"MovingObstacle{i}", [comp("MovingObstacleBehavior", {
        "startPoint": f"{p}slider{i}_a", "endPoint": f"{p}slider{i}_b", "movingObject": f"{p}slider{i}_block",
        "speed": speed})], children=[
        obj(f"{p}slider{i}_a", "Start", position=a), obj(f"{p}slider{i}_b", "End", position=b),
        piece("Rail", "Box", [0.3, 0.3, 0.34, 1], [rail_x, 0.02, a[2]], [rail_len, 0.04, 0.25]), block])


def crate(p, i, pos, kind="crate"):
    """A prop in the ball's way: it breaks as the ball passes through it (the ball flies on)."""
    wood, dark = ([0.72, 0.5, 0.26, 1], [0.5, 0.33, 0.16, 1]) if kind == "crate" else ([0.2, 0.45, 0.8, 1],
                                                                                      [0.9, 0.9, 0.92, 1])
    if kind == "crate":
        whole = [piece("Box", "Box", wood, [0, 0, 0], [1, 1, 1]),
                 piece("Plank", "Box", dark, [0, 0, -0.51], [1.02, 0.16, 0.02]),
                 piece("Plank", "Box", dark, [0, 0.42, -0.51], [1.02, 0.16, 0.02], rotation=[0, 0, 0]),
                 piece("Brace", "Box", dark, [0, 0, -0.52], [1.3, 0.14, 0.02], rotation=[0, 0, 45])]
    else:  # a barrel
        whole = [piece("Barrel", "Cylinder", wood, [0, 0, 0], [0.9, 0.5, 0.9]),
                 piece("Hoop", "Cylinder", dark, [0, 0.3, 0], [0.94, 0.04, 0.94]),
                 piece("Hoop", "Cylinder", dark, [0, -0.3, 0], [0.94, 0.04, 0.94])]
    shards = []
    for k in range(6):
        a = k * 60 + (i * 17) % 30
        r = 0.35 + 0.1 * (k % 3)
        shards.append(piece("Shard", "Box", wood if k % 2 else dark,
                            [r * math.cos(math.radians(a)), -0.42 + 0.04 * k, r * math.sin(math.radians(a))],
                            [0.55, 0.08, 0.22], rotation=[8 * (k % 3), a, 12 * ((k + 1) % 3) - 12]))
    dust = obj(None, "Splinters", [comp("ParticleSystem", {
        "playOnAwake": True, "burstCount": 30, "startLifetime": 0.8, "startSpeed": 4.5, "spreadAngle": 70.0,
        "startSize": 0.18, "endSize": 0.05, "startColor": wood, "endColor": [dark[0], dark[1], dark[2], 0],
        "gravityModifier": 1.0})])
    return obj(f"{p}prop{i}", f"Breakable{i}", [
        comp("BoxCollider", {"isTrigger": True, "size": [1, 1, 1]}),
        comp("BreakableObject", {"brokenObject": f"{p}prop{i}_broken", "fullObject": f"{p}prop{i}_whole"})],
        position=pos, layer=NO_RAY, children=[
            obj(f"{p}prop{i}_whole", "Whole", children=whole),
            obj(f"{p}prop{i}_broken", "Broken", children=shards + [dust], active=False)])


def score_target(p, tx, ty, size=1.4):
    """A target in the goal: only a ball that goes through it scores (the goal mouth does not)."""
    k = size / 1.4
    return [obj(f"{p}target", "ScoreTarget", [mesh("Cylinder", [0.95, 0.18, 0.2, 1]),
                                             comp("SphereCollider", {"isTrigger": True, "radius": 0.5}),
                                             comp("TargetScoreDeterminator")],
                position=[tx, ty, GOAL_Z + 0.2], rotation=[90, 0, 0], scale=[size, 0.1, size],
                tag="ScoreDeterminator", layer="IgnoreAtEnd"),
            obj(None, "TargetRings", children=[
                piece("Ring", "Cylinder", WHITE, [0, 0, -0.12], [1.0 * k, 0.02, 1.0 * k], [90, 0, 0]),
                piece("Bull", "Cylinder", [0.95, 0.18, 0.2, 1], [0, 0, -0.15], [0.55 * k, 0.02, 0.55 * k], [90, 0, 0]),
                piece("Eye", "Cylinder", [1.0, 0.86, 0.2, 1], [0, 0, -0.18], [0.2 * k, 0.02, 0.2 * k], [90, 0, 0]),
            ], position=[tx, ty, GOAL_Z + 0.2])]


# --- ball -------------------------------------------------------------------------------------------

def ball(p, x, z):
    return obj(f"{p}ball", "Ball", [
        mesh("Sphere", [0.98, 0.98, 0.98, 1], shadow=True),
        comp("SphereCollider", {"isTrigger": False, "radius": 0.5}),
        comp("Rigidbody", {"mass": 1.0, "useGravity": True, "isKinematic": False}),
        # The body moves at the path's pace, so the ball goes on smoothly when physics takes over.
        comp("BallBehavior", {"forceCoefficient": 1.0}),
        comp("TrailRenderer", {"time": 0.45, "startWidth": 0.55, "endWidth": 0.0, "minVertexDistance": 0.1,
                               "startColor": [1, 1, 1, 0.55], "endColor": [1, 0.95, 0.6, 0]})],
        children=ball_patches(), position=[x, BALL_HEIGHT, z], tag="Ball")


# --- the goal the shot plays against ----------------------------------------------------------------

def goal_colliders(p, scores):
    """What the shot meets at the goal (the environment draws it): the mouth, the posts, the bar."""
    half = GOAL_WIDTH / 2
    post = {"isTrigger": False, "size": [1, 2, 1]}
    return obj(f"{p}goal", "Goal", position=[0, 0, GOAL_Z], children=[
        # From half a ball over the line: a ball that only touches the line, or comes off the keeper
        # just in front of it, has not scored.
        obj(f"{p}mouth", "GoalMouth", [comp("BoxCollider", {"isTrigger": True, "size": [1, 1, 1]}, f"{p}gate")],
            position=[0, 1.5, 0.9], scale=[GOAL_WIDTH, 3, 0.8], tag="ScoreDeterminator" if scores else None,
            layer="IgnoreAtEnd"),
        obj(f"{p}postL", "PostLeft", [comp("BoxCollider", post)], position=[-half - 0.15, 1.5, 0],
            scale=[0.3, 1.5, 0.3], tag="PhysicalObject"),
        obj(f"{p}postR", "PostRight", [comp("BoxCollider", post)], position=[half + 0.15, 1.5, 0],
            scale=[0.3, 1.5, 0.3], tag="PhysicalObject"),
        obj(f"{p}bar", "Crossbar", [comp("BoxCollider", post)], position=[0, 3.15, 0], rotation=[0, 0, 90],
            scale=[0.3, (GOAL_WIDTH + 0.6) / 2, 0.3], tag="PhysicalObject")])


# --- levels ----------------------------------------------------------------------------------------

def sub_level(p, no, active, ball_x=0.0, ball_z=0.0, keeper_style=None, keeper_areas=("left", "centre", "right"),
              walls=(), walkers=(), coins=(), targets=(), turrets=(), sliders=(), props=()):
    """One sub-level group: the ground the ball lands on, the ball and its path, the shot's controller,
    the goal's colliders, the backdrop limit, the kicker, and the actors of this shot."""
    children = [
        obj(f"{p}ground", "Ground", [comp("BoxCollider", {"isTrigger": False, "size": [1, 1, 1]})],
            position=[0, -0.1, 8], scale=[24, 0.2, 44], layer="IgnoreAtEnd"),
        # The path comes before the ball and the shooter: when a later sub-level is shown, its objects
        # wake in this order, and the ball and the shooter look for the one shown path as they wake.
        obj(f"{p}path", "ShootingPath", [comp("BezierSpline")], children=[
            obj(f"{p}start", "Start", position=[ball_x, BALL_HEIGHT, ball_z]),
            obj(f"{p}curve", "Curve", position=[ball_x / 2, 1.5, (ball_z + GOAL_Z) / 2]),
            obj(f"{p}end", "Target", position=[0, 1.5, GOAL_Z]),
        ]),
        obj(f"{p}ballStart", "BallStart", position=[ball_x, BALL_HEIGHT, ball_z]),
        ball(p, ball_x, ball_z),
        obj(f"{p}shooter", "Shooter", [comp("ShootingController", {
            "initialBallTransform": f"{p}ballStart", "gateBoxCollider": f"{p}gate",
            "backgroundCollider": f"{p}back"})]),
        goal_colliders(p, scores=not targets),
        kicker(p, ball_x, ball_z),
        # The limit behind the goal that ends a flight as a miss: a trigger, and the surface a drag
        # that leaves the pitch lands on. The stands behind it are the environment's.
        obj(f"{p}background", "Background",
            [comp("BoxCollider", {"isTrigger": True, "size": [1, 1, 1]}, f"{p}back")],
            position=[0, 4, GOAL_Z + 6], scale=[40, 12, 0.5], tag="BackgroundRayLimit"),
    ]
    if keeper_style:
        children += keeper(p, keeper_style, keeper_areas)
    for i, (x, z, count, *motion) in enumerate(walls):
        children.append(wall(p, i, x, z, count, motion[0] if motion else None))
    for i, (x0, x1, z, *direction) in enumerate(walkers):
        children.append(walker(p, i, x0, x1, z, direction[0] if direction else 0))
    for i, (tx, ty, *size) in enumerate(targets):
        children += score_target(f"{p}t{i}_", tx, ty, *size)
    for i, (side, z, *rest) in enumerate(turrets):
        children.append(turret(p, i, side, z, *rest))
    for i, (a, b, speed) in enumerate(sliders):
        children.append(slider(p, i, a, b, speed))
    for i, (pos, *kind) in enumerate(props):
        children.append(crate(p, i, pos, *kind))
    for i, pos in enumerate(coins):
        children += coin(p, i, pos)
    return obj(f"sub{no}", f"SubLevel_{no}", children=children, active=active)


def level(name, subs):
    groups = [sub_level(f"s{i + 1}_", i + 1, i == 0, **s) for i, s in enumerate(subs)]
    refs = [{"subLevelNo": i + 1, "subLevelObjects": f"sub{i + 1}"} for i in range(len(subs))]
    root = obj("level", f"Level_{name}", [comp("LevelBehaviour", {"subLevels": refs})], children=groups)
    return {"objects": [root]}


# Play order; difficulty rises along it: an open goal first, then pickups and props, a keeper who
# covers more and more of the goal, walls that jump, walkers, turrets, sliding barriers, and their
# combinations. After the first six (which keep their names and shapes: level 2 has three
# sub-levels, level 1 two), the order is the level bot's: the share of its drags that score falls
# from one level to the next (tools/levelbot, the table in the README).
LEVELS = {
    "FirstKick": [dict(), dict(ball_x=-1.5, coins=[[-1.2, 1.0, 5]])],
    "ThreeShots": [dict(coins=[[0, 1.0, 4], [0, 1.2, 8]]),
                   dict(ball_x=-2.0, props=[([-0.8, 0.5, 7],)]),
                   dict(ball_x=2.0, keeper_style="Lazy", keeper_areas=("centre",))],
    "CoinCurve": [dict(coins=[[-1.5, 1.0, 4], [-2.5, 1.2, 7], [-2.0, 1.4, 10]], targets=[(-1.6, 1.9, 2.8)])],
    "Wall": [dict(walls=[(0, 8, 2)]), dict(ball_x=-1.5, walls=[(-1.0, 8, 2)], keeper_style="Lazy",
                                          keeper_areas=("centre",))],
    "TwoTargets": [dict(targets=[(1.6, 1.8, 2.6)], props=[([1.0, 0.5, 8],)]),
                   dict(ball_x=1.0, targets=[(-1.6, 1.2, 2.6)], coins=[[0.0, 1.0, 6]])],
    "LongRange": [dict(ball_z=-4.0, coins=[[0, 1.0, 2], [0, 1.2, 6]], keeper_style="Lazy", keeper_areas=("left", "centre")),
                  dict(ball_z=-4.0, ball_x=-2.5, keeper_style="Mid")],
    "Turret": [dict(turrets=[(1, 9.5, 1.2, 0.9), (-1, 10.5, 1.5, 1.02)], keeper_style="Lazy"),
               dict(ball_x=-1.5, turrets=[(-1, 10.5, 1.5, 0.9)], keeper_style="Lazy", coins=[[-1.0, 1.2, 5]])],
    "KeeperAwake": [dict(keeper_style="Lazy"), dict(ball_x=2.0, keeper_style="Mid", coins=[[1.5, 1.2, 6]])],
    "Slider": [dict(sliders=[([-3.0, 0.9, 9.0], [3.0, 0.9, 9.0], 6.0)], keeper_style="Lazy", keeper_areas=("centre",)),
               dict(ball_x=1.5, keeper_style="Lazy", sliders=[([-2.5, 0.9, 7.0], [2.5, 0.9, 7.0], 7.0)])],
    "Walkers": [dict(walkers=[(-3.0, 3.0, 8.0)], keeper_style="Lazy"),
                dict(ball_x=-1.0, keeper_style="Lazy", walkers=[(-4.0, 0.0, 7.0), (0.0, 4.0, 9.0, 1)])],
    "Crates": [dict(keeper_style="Mid", props=[([-1.5, 0.5, 6],), ([1.5, 0.5, 9], "barrel")]),
               dict(ball_x=1.0, keeper_style="Lazy", walls=[(0.5, 8, 2)], props=[([-1.0, 0.5, 5], "barrel")],
                    coins=[[-0.5, 1.2, 7]])],
    "NightOpener": [dict(keeper_style="Mid", coins=[[0.5, 1.2, 6], [1.0, 1.4, 9]]),
                    dict(ball_x=-2.0, keeper_style="Mid", walls=[(-0.5, 8, 3)]),
                    dict(ball_x=1.5, turrets=[(-1, 10.0, 1.2, 0.96)], keeper_style="Mid")],
    "TripleThreat": [dict(turrets=[(1, 9.5, 1.3, 0.84)], keeper_style="Mid"),
                     dict(ball_x=-1.5, walkers=[(-3.0, 3.0, 8.0)], keeper_style="Long"),
                     dict(ball_x=1.5, keeper_style="Long", walls=[(1.0, 7, 2)])],
    "TargetWall": [dict(targets=[(-1.8, 2.0, 2.0)], walls=[(-0.5, 8, 3)]),
                   dict(ball_x=2.0, targets=[(2.0, 0.9, 2.0)], walls=[(1.0, 7, 2)], props=[([0.0, 0.5, 10],)])],
    "MovingWall": [dict(keeper_style="Mid", sliders=[([-3.0, 0.9, 10.0], [3.0, 0.9, 10.0], 4.0)],
                        walkers=[(-3.5, 3.5, 6.0)])],
    "DeepShot": [dict(ball_z=-5.0, keeper_style="Long", walls=[(0, 6, 3)]),
                 dict(ball_z=-5.0, ball_x=2.5, keeper_style="Long", coins=[[2.0, 1.2, 0], [1.0, 1.4, 5]])],
    "WideWall": [dict(keeper_style="Long", walls=[(0, 8, 5)]),
                 dict(ball_x=-2.0, keeper_style="Long", walls=[(-1.0, 7, 4)], coins=[[-1.5, 1.4, 4]])],
    "Storm": [dict(keeper_style="Long", turrets=[(1, 9.0, 1.2, 0.72), (-1, 10.0, 1.5, 0.78), (1, 11.0, 1.1, 0.84)]),
              dict(ball_x=-1.0, keeper_style="Long", turrets=[(1, 10.0, 1.4, 0.72), (-1, 9.0, 1.2, 0.78)],
                   props=[([0.5, 0.5, 5],)])],
    "CrossFire": [dict(keeper_style="Mid", turrets=[(1, 9.0, 1.2, 0.9), (-1, 11.0, 1.6, 1.02)]),
                  dict(ball_x=-1.5, keeper_style="Mid", turrets=[(1, 10.0, 1.4, 0.84)], walls=[(0, 6, 2)])],
    "GateKeeper": [dict(keeper_style="Long"), dict(ball_x=-2.5, keeper_style="Long", coins=[[-1.5, 1.2, 6]])],
    "Corners": [dict(targets=[(-2.3, 2.3, 1.8)], keeper_style="Long", keeper_areas=("left", "centre")),
                dict(ball_x=1.5, targets=[(2.3, 2.3, 1.8)], keeper_style="Long", keeper_areas=("centre", "right"))],
    "DoubleWall": [dict(keeper_style="Long", walls=[(-1.0, 6, 2), (1.0, 10, 2)]),
                   dict(ball_x=2.0, keeper_style="Long", walls=[(0.5, 6, 3)], walkers=[(-3.0, 3.0, 10.0)])],
    "Fortress": [dict(keeper_style="Long", walls=[(0, 8, 3)], sliders=[([-3.0, 0.9, 11.0], [3.0, 0.9, 11.0], 5.0)],
                      targets=[(-2.2, 1.6, 1.8)]),
                 dict(ball_x=-2.0, keeper_style="Long", turrets=[(1, 9.5, 1.3, 0.84)], walls=[(-0.5, 9, 3)]),
                 dict(ball_x=2.0, keeper_style="Long", walkers=[(-3.0, 3.0, 7.0)],
                      sliders=[([-2.5, 0.9, 10.0], [2.5, 0.9, 10.0], 6.0)], targets=[(2.2, 2.2, 1.8)])],
    "Gauntlet": [dict(keeper_style="Long", turrets=[(-1, 10.5, 1.3, 0.9)],
                      sliders=[([-2.5, 0.9, 6.0], [2.5, 0.9, 6.0], 5.0)])],
    "Finale": [dict(ball_z=-3.0, keeper_style="Long", walls=[(0, 7, 4)], turrets=[(-1, 11.0, 1.4, 0.78)],
                    targets=[(-2.3, 2.3, 1.6)]),
               dict(ball_x=2.0, keeper_style="Long", walkers=[(-3.5, 0.0, 6.0), (0.0, 3.5, 9.0, 1)],
                    targets=[(2.3, 1.0, 1.6)]),
               # The last shot of the list has every kind of actor at once.
               dict(ball_x=-2.0, ball_z=-2.0, keeper_style="Long", sliders=[([-3.0, 0.9, 11.0], [3.0, 0.9, 11.0], 6.0)],
                    turrets=[(1, 9.0, 1.2, 0.78)], props=[([-1.0, 0.5, 4], "barrel")], walls=[(-0.5, 8, 2)],
                    walkers=[(-4.5, -1.5, 5.5)], coins=[[-1.6, 1.2, 2.0], [-1.0, 1.4, 6.5]])],
}

SCENE_LEVELS = list(LEVELS)


# --- animations ------------------------------------------------------------------------------------
#
# The characters' animator controllers (content/Animations): their parameters, clips, states and
# transitions, keyed on the rig's joints (see rig_body). Rotation keys are Euler degrees.

def track(path, prop, keys, smooth=True):
    return {"path": path, "property": prop, "smooth": smooth,
            "keys": [[round(t, 3), [round(v, 4) for v in value]] for t, value in keys]}


def clip(name, tracks=(), length=None, loop=False, events=(), root_velocity=None):
    c = {"name": name}
    if length is not None: c["length"] = length
    if loop: c["loop"] = True
    if root_velocity: c["rootVelocity"] = root_velocity
    c["tracks"] = list(tracks)
    if events: c["events"] = [{"time": t, "function": f} for t, f in events]
    return c


def arms(times, left, right=None, x=0.0):
    """Both arms' rotations: left and right are lists of z angles (right mirrors left when omitted)."""
    right = right if right is not None else [-a for a in left]
    xs = x if isinstance(x, list) else [x] * len(times)
    return [track("Body/ArmL", "rotation", [(t, [xs[i], 0, left[i]]) for i, t in enumerate(times)]),
            track("Body/ArmR", "rotation", [(t, [xs[i], 0, right[i]]) for i, t in enumerate(times)])]


def on(parameter, value, mode=None):
    c = {"parameter": parameter, "value": value}
    if mode: c["mode"] = mode
    return c


def transition(from_, to, conditions=(), duration=0.0, exit_time=None):
    t = {"from": from_, "to": to}
    if conditions: t["conditions"] = list(conditions)
    if exit_time is not None: t["exitTime"] = exit_time
    if duration: t["duration"] = duration
    return t


GLOVES_OVERHEAD = 2.08  # the gloves' height above the body's origin with both arms straight up
KEEPER_SHORT_DOWN = 0.56  # the component's dive time up to the save, areas 1 and 3
KEEPER_MIDDLE_HIGH = 0.9  # ... and area 2


def keeper_dive(side, reach, height):
    """A dive toward side (-1 left, +1 right) whose gloves reach (reach - 0.35, height) at the save."""
    gx = side * (reach - 0.35)

    def body_at(tilt_degrees, glove_y, extra_x=0.0):
        a = math.radians(-side * tilt_degrees)
        return [gx + GLOVES_OVERHEAD * math.sin(a) + extra_x, glove_y - GLOVES_OVERHEAD * math.cos(a), 0]

    save = KEEPER_SHORT_DOWN
    body = track("Body", "position", [(0, [0, 0, 0]), (0.12, [-side * 0.1, -0.15, 0]), (save, body_at(70, height)),
                                      (0.85, body_at(80, height - 0.25, side * 0.15)),
                                      (1.2, body_at(90, 0.32, side * 0.2)), (1.6, body_at(90, 0.32, side * 0.2))])
    turn = track("Body", "rotation", [(0, [0, 0, 0]), (0.12, [0, 0, side * 6]), (save, [0, 0, -side * 70]),
                                      (0.85, [0, 0, -side * 80]), (1.2, [0, 0, -side * 90]), (1.6, [0, 0, -side * 90])])
    out = KEEPER_ARMS_OUT
    return clip("DiveRight" if side > 0 else "DiveLeft", [
        body, turn, *arms([0, 0.25, 0.45, 1.6], [-out, -120, -170, -170]),
        track("Body/LegL", "rotation", [(0, [0, 0, -8]), (0.4, [0, 0, -22]), (1.6, [0, 0, -22])]),
        track("Body/LegR", "rotation", [(0, [0, 0, 8]), (0.4, [0, 0, 22]), (1.6, [0, 0, 22])]),
    ], length=1.7, events=[(1.6, "SetAnimToIdle")])


def keeper_controller(style):
    k = KEEPER_STYLES[style]
    out = KEEPER_ARMS_OUT
    high = KEEPER_MIDDLE_HIGH
    idle = clip("Idle", [track("Body", "position", [(0, [0, 0, 0]), (0.6, [0, -0.07, 0]), (1.2, [0, 0, 0])]),
                         *arms([0, 0.6, 1.2], [-out, -out - 10, -out]),
                         track("Body/LegL", "rotation", [(0, [0, 0, -8]), (1.2, [0, 0, -8])]),
                         track("Body/LegR", "rotation", [(0, [0, 0, 8]), (1.2, [0, 0, 8])])], length=1.2, loop=True)
    leap = clip("Leap", [
        track("Body", "position", [(0, [0, 0, 0]), (0.35, [0, -0.18, 0]), (high, [0, k["leap"], 0]),
                                   (1.3, [0, 0, 0]), (1.5, [0, 0, 0])]),
        *arms([0, 0.35, 0.7, 1.15, 1.45], [-out, -70, -172, -172, -out]),
    ], length=1.55, events=[(1.5, "SetAnimToIdle")])
    celebrate = clip("Celebrate", [track("Body", "position", [(0, [0, 0, 0]), (0.3, [0, 0.18, 0]), (0.6, [0, 0, 0])]),
                                   *arms([0, 0.3, 0.6], [-150, -172, -150])], length=0.6, loop=True)
    states = [{"name": "Idle", "clip": "Idle"}, {"name": "DiveLeft", "clip": "DiveLeft"},
              {"name": "Leap", "clip": "Leap"}, {"name": "DiveRight", "clip": "DiveRight"},
              {"name": "Celebrate", "clip": "Celebrate"}]
    transitions = []
    for number, state in ((1, "DiveLeft"), (2, "Leap"), (3, "DiveRight")):
        transitions.append(transition("Any", state, [on("areaNo", number)], duration=0.04))
        transitions.append(transition(state, "Idle", [on("areaNo", -1)], duration=0.45))
    return {"parameters": [{"name": "areaNo", "type": "Int", "default": -1}],
            "clips": [idle, keeper_dive(-1, k["reach"], k["height"]), leap, keeper_dive(1, k["reach"], k["height"]),
                      celebrate],
            "states": states, "defaultState": "Idle", "transitions": transitions}


WALK_SPEED = 1.6


def defender_controller():
    out = DEFENDER_ARMS_OUT
    legs_walk = [track("Body/LegL", "rotation", [(0, [0, 0, 0]), (0.125, [0, 0, -14]), (0.25, [0, 0, 0]),
                                                 (0.5, [0, 0, 0])]),
                 track("Body/LegR", "rotation", [(0, [0, 0, 0]), (0.25, [0, 0, 0]), (0.375, [0, 0, 14]),
                                                 (0.5, [0, 0, 0])]),
                 track("Body", "position", [(0, [0, 0, 0]), (0.125, [0, 0.05, 0]), (0.25, [0, 0, 0]),
                                            (0.375, [0, 0.05, 0]), (0.5, [0, 0, 0])])]
    clips = [
        # The standing motions move limbs and the head only: the body carries the solid collider, and
        # a motion picked at random must not change what the ball meets.
        clip("Idle", [*arms([0, 0.5, 1.0], [-out, -out - 5, -out]),
                      track("Body/Head", "rotation", [(0, [0, 0, 0]), (0.5, [4, 0, 0]), (1.0, [0, 0, 0])])],
             length=1.0, loop=True),
        clip("DanceOne", [*arms([0, 0.3, 0.6, 0.9, 1.2], [-out, -150, -out, -out, -out], [out, out, out, 150, out]),
                          track("Body/LegL", "rotation", [(0, [0, 0, 0]), (0.3, [0, 0, -12]), (0.6, [0, 0, 0]),
                                                          (1.2, [0, 0, 0])]),
                          track("Body/LegR", "rotation", [(0, [0, 0, 0]), (0.6, [0, 0, 0]), (0.9, [0, 0, 12]),
                                                          (1.2, [0, 0, 0])]),
                          track("Body/Head", "rotation", [(0, [0, 0, 0]), (0.3, [0, 0, 10]), (0.9, [0, 0, -10]),
                                                          (1.2, [0, 0, 0])])], length=1.2, loop=True),
        clip("DanceTwo", [track("Body/LegL", "rotation", [(0, [0, 0, 0]), (0.2, [-25, 0, 0]), (0.4, [0, 0, 0]),
                                                          (0.8, [0, 0, 0])]),
                          track("Body/LegR", "rotation", [(0, [0, 0, 0]), (0.4, [0, 0, 0]), (0.6, [-25, 0, 0]),
                                                          (0.8, [0, 0, 0])]),
                          *arms([0, 0.2, 0.4, 0.6, 0.8], [-20, -5, -20, -5, -20], x=[-70, -80, -70, -80, -70]),
                          track("Body/Head", "rotation", [(0, [0, 0, 0]), (0.4, [12, 0, 0]), (0.8, [0, 0, 0])])],
             length=0.8, loop=True),
        clip("ChickenDance", [*arms([0, 0.15, 0.3, 0.45, 0.6], [-20, -65, -20, -65, -20]),
                              track("Body/Head", "rotation", [(0, [0, 0, 0]), (0.15, [22, 0, 0]), (0.3, [0, 0, 0]),
                                                              (0.45, [22, 0, 0]), (0.6, [0, 0, 0])])],
             length=0.6, loop=True),
        # A little hop before each walk (and after each turn); it calls for the walk at its end.
        clip("WalkTurn", [track("Body", "position", [(0, [0, 0, 0]), (0.15, [0, 0.12, 0]), (0.35, [0, 0, 0])]),
                          track("Body/Head", "rotation", [(0, [0, 0, 0]), (0.15, [0, 25, 0]), (0.35, [0, 0, 0])])],
             length=0.35, events=[(0.35, "HandleNextAnimationState")]),
        clip("WalkRight", legs_walk, length=0.5, loop=True, root_velocity=[WALK_SPEED, 0, 0]),
        clip("WalkLeft", legs_walk, length=0.5, loop=True, root_velocity=[-WALK_SPEED, 0, 0]),
        # Up as the ball comes: highest a little after half a second, landed before a second.
        clip("Jump", [track("Body", "position", [(0, [0, 0, 0]), (0.15, [0, -0.15, 0]), (0.55, [0, 0.85, 0]),
                                                 (0.9, [0, 0, 0]), (1.0, [0, 0, 0])]),
                      *arms([0, 0.15, 0.45, 0.9], [-out, -40, -160, -out]),
                      track("Body/LegL", "rotation", [(0, [0, 0, 0]), (0.15, [25, 0, 0]), (0.55, [-10, 0, 0]),
                                                      (0.9, [0, 0, 0])]),
                      track("Body/LegR", "rotation", [(0, [0, 0, 0]), (0.15, [25, 0, 0]), (0.55, [-10, 0, 0]),
                                                      (0.9, [0, 0, 0])])],
             length=1.0, events=[(0.95, "SetJumpToFalse")]),
    ]
    states = [{"name": c["name"], "clip": c["name"]} for c in clips]
    transitions = [transition("Any", "Jump", [on("IsJumping", True)], duration=0.08),
                   transition("Jump", "Idle", [on("IsJumping", False)], duration=0.2, exit_time=1.0)]
    for number, state in ((1, "DanceOne"), (2, "DanceTwo"), (3, "ChickenDance")):
        transitions.append(transition("Idle", state, [on("Motion", number)], duration=0.2))
        transitions.append(transition(state, "Idle", [on("Motion", number, "NotEqual")], duration=0.15))
    transitions += [
        transition("Idle", "WalkTurn", [on("Motion", 4)], duration=0.1),
        transition("WalkTurn", "WalkRight", [on("IsWalking", True), on("WalkingDirection", 0)], duration=0.1),
        transition("WalkTurn", "WalkLeft", [on("IsWalking", True), on("WalkingDirection", 1)], duration=0.1),
        transition("WalkRight", "WalkTurn", [on("IsWalking", False)], duration=0.08),
        transition("WalkLeft", "WalkTurn", [on("IsWalking", False)], duration=0.08),
    ]
    return {"parameters": [{"name": "Motion", "type": "Int", "default": 0},
                           {"name": "WalkingDirection", "type": "Int", "default": 0},
                           {"name": "IsWalking", "type": "Bool", "default": False},
                           {"name": "IsJumping", "type": "Bool", "default": False}],
            "clips": clips, "states": states, "defaultState": "Idle", "transitions": transitions}


def kicker_controller():
    out = KICKER_ARMS_OUT
    clips = [
        clip("Idle", [track("Body", "position", [(0, [0, 0, 0]), (0.7, [0, -0.03, 0]), (1.4, [0, 0, 0])]),
                      *arms([0, 0.7, 1.4], [-out, -out - 6, -out])], length=1.4, loop=True),
        # The wind-up: the kicking leg swings back and he leans back, arms out for balance.
        clip("Prepare", [track("Body/LegR", "rotation", [(0, [0, 0, 0]), (0.5, [55, 0, 0])]),
                         track("Body", "rotation", [(0, [0, 0, 0]), (0.5, [-8, 0, 0])]),
                         *arms([0, 0.5], [-out, -55])], length=0.6, events=[(0.6, "OnPreparationFinish")]),
        clip("Kick", [track("Body/LegR", "rotation", [(0, [55, 0, 0]), (0.15, [-75, 0, 0]), (0.45, [-40, 0, 0]),
                                                      (0.7, [0, 0, 0])]),
                      track("Body", "rotation", [(0, [-8, 0, 0]), (0.15, [10, 0, 0]), (0.7, [0, 0, 0])]),
                      *arms([0, 0.15, 0.7], [-55, -30, -out])], length=0.7),
        clip("AfterKick", [track("Body", "position", [(0, [0, 0, 0]), (0.5, [0, -0.04, 0]), (1.0, [0, 0, 0])]),
                           *arms([0, 0.5, 1.0], [-out, -out - 6, -out])], length=1.0, loop=True),
    ]
    return {"parameters": [{"name": "isPreparing", "type": "Bool"}, {"name": "isKicking", "type": "Bool"}],
            "clips": clips, "states": [{"name": c["name"], "clip": c["name"]} for c in clips],
            "defaultState": "Idle", "transitions": [
                transition("Idle", "Prepare", [on("isPreparing", True)], duration=0.1),
                transition("Prepare", "Kick", [on("isKicking", True)], duration=0.05),
                transition("Idle", "Kick", [on("isKicking", True)], duration=0.05),
                transition("Kick", "AfterKick", duration=0.2, exit_time=1.0)]}


def animations():
    files = {f"Animations/Keeper_{style}.json": keeper_controller(style) for style in KEEPER_STYLES}
    files["Animations/Defender.json"] = defender_controller()
    files["Animations/Kicker.json"] = kicker_controller()
    return files


# --- the scene -------------------------------------------------------------------------------------

def upgrade_tables():
    prices = [0, 50, 120, 220, 350, 520, 750, 1050, 1450, 2000, 2700, 3600]
    income = [{"price": p, "coef": float(c)} for p, c in zip(prices, [25, 30, 35, 40, 46, 52, 60, 68, 77, 87, 98, 110])]
    speed_prices = [0, 60, 140, 250, 400, 600, 850, 1150, 1550, 2100]
    speed = [{"price": p, "coef": round(10.0 + 0.8 * i, 2)} for i, p in enumerate(speed_prices)]
    return income, speed


def game_feel():
    """The interface's feedback and sounds, and the upgrade cards' faces: components with no picture of
    their own, on an object outside the canvas (the interface walks every object of its canvas each
    frame). Their fields name elements of content/ui/GameInterface.json."""
    return obj("gameFeel", "GameFeel", [
        comp("ShotFeedback", {"feedbackWord": "feedbackWordText", "complimentWord": "complimentWordText"}),
        comp("GameSounds"),
        comp("UpgradeCard", {"skill": "income", "levelText": "incomeLevelText", "cardImage": "incomeCardImage",
                             "priceText": "incomePriceText"}),
        comp("UpgradeCard", {"skill": "ballSpeed", "levelText": "speedLevelText", "cardImage": "speedCardImage",
                             "priceText": "speedPriceText"})])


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


def attribution_bridge():
    """The attribution bridge. Its developer key is the development service's sample key; a build for
    a real attribution service sets its own here. Without curvekick --attribution URL it stays off."""
    return obj("attributionController", "VelGMAppsFlyerController", [comp("VelGMAppsFlyerController", {
        "DevToken": "Hq3VtNz8LwPk2GsDx6RjaE"})])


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
        # The view follows the ball only as far as the goal region: wherever the ball goes after the
        # shot, the camera stays over the pitch and never ends up in the stands.
        obj("vcam", "CM vcam", [comp("VirtualCamera", {"followOffset": [0, 3, -6], "lookAtOffset": [0, 0, 8],
                                                       "followLimitMin": [-4.5, 0, -12],
                                                       "followLimitMax": [4.5, 3, GOAL_Z - 4]}, "vcamBody")]),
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
        game_feel(),
        gm_host(),
        attribution_bridge(),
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
        markings(0.0, GOAL_Z, GOAL_WIDTH),
        goal_frame(),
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
    write(root, "Actors/Bullet.json", bullet_template())
    for rel, controller in animations().items():
        write(root, rel, controller)
    write(root, "Environments/Environment_Meadow.json", environment("Meadow", DAY))
    write(root, "Environments/Environment_Night.json", environment("Night", NIGHT))


if __name__ == "__main__":
    main()
