// Draws a primitive or a mesh at its object's transform, in one colour.
//
// The colour's alpha below 1 makes the object transparent (drawn after the opaque ones, back to
// front). Lit objects take the scene's directional and ambient light; unlit ones show their colour
// as is. With blobShadow set, a soft round shadow lies on the ground under the object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/scene3d/Mesh.h"

namespace platform {

enum class MaterialKind { Lit, Unlit };

class MeshRenderer : public Component {
 public:
  PrimitiveKind primitive = PrimitiveKind::Box;
  std::shared_ptr<const Mesh> mesh;  // drawn instead of the primitive when set
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  MaterialKind material = MaterialKind::Lit;
  bool blobShadow = false;

  // The mesh this renderer draws (its own or its primitive's); null draws nothing.
  std::shared_ptr<const Mesh> ResolvedMesh() const;
  // The same, without taking a share; valid while the renderer keeps its mesh.
  const Mesh* ResolvedMeshPointer() const { return mesh ? mesh.get() : Mesh::PrimitiveMesh(primitive); }
  bool IsTransparent() const { return color.a < 0.999f; }
  // A number no other renderer of this process has had: what remembers a renderer from frame to
  // frame keys on it, since a renderer made after another is destroyed may take its address.
  std::uint64_t Serial() const { return _serial; }

  void SetColor(Color value) { color = value; }
  Color GetColor() const { return color; }

  // Every renderer that is active and enabled, in the order they became so.
  static const std::vector<MeshRenderer*>& AllEnabled();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  static void CloseHoles();

  std::size_t _enabledIndex = 0;  // where OnEnable put it in the list of enabled renderers
  std::uint64_t _serial = NextSerial();
  static std::uint64_t NextSerial();
};

}  // namespace platform
