/*
 * Draws a frame with OpenGL 3.3: the 3D scene in batches, then the interface over it. Create needs
 * a current context and builds the programs, buffers and vertex arrays in GlState, which owns the
 * GL objects and deletes them. RenderFrame collects the interface, draws the scene straight into
 * the window or into a separate target that a quad scales up, and draws the interface last. The
 * passes share GL state: DrawScene leaves depth testing, culling and scissoring off for those
 * after it. Meshes and images get their GPU copies on first use and lose them some time after
 * their last owner is gone.
 */
#include "platform/render/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "SceneBatches.h"
#include "SpriteLibrary.h"
#include "platform/log/Log.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/Screen.h"

namespace platform {
namespace {

// Meshes are flat: each triangle's vertices share its normal, so the light is worked out per vertex
// and the colour handed on flat, which is the per-pixel result at a fraction of the cost.
constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec3 iNormal0;
layout(location = 7) in vec3 iNormal1;
layout(location = 8) in vec3 iNormal2;
layout(location = 9) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uUnlit;
flat out vec4 vColor;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  gl_Position = uViewProjection * (model * vec4(aPosition, 1.0));
  vec3 color = iColor.rgb;
  if (uUnlit == 0) {
    vec3 normal = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
    color *= uAmbient + uLightColor * max(dot(normal, uToLight), 0.0);
  }
  vColor = vec4(color, iColor.a);
}
)";

// Shared by the instanced meshes and the merged scenery, whose colours come lit already.
constexpr const char* kFlatFragment = R"(#version 330 core
flat in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Positions are in world space already, so there is no model matrix and no instance data here,
// only the camera.
constexpr const char* kStaticVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
flat out vec4 vColor;
void main() {
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
  vColor = aColor;
}
)";

// Lays a square flat on the xz plane around the blob's centre. The corners run from -1 to 1, so
// iBlob.w is half the side, and the radius of the round blob that the fragment shader cuts out of
// it.
constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iBlob;
layout(location = 2) in float iAlpha;
uniform mat4 uViewProjection;
out vec2 vCorner;
out float vAlpha;
void main() {
  vec3 p = iBlob.xyz + vec3(aCorner.x * iBlob.w, 0.0, aCorner.y * iBlob.w);
  gl_Position = uViewProjection * vec4(p, 1.0);
  vCorner = aCorner;
  vAlpha = iAlpha;
}
)";

// Full strength up to 0.3 of the radius, then fading to nothing at the rim: with vAlpha 0.8 a
// point at 0.65 gets 0.8 * (1 - 0.5) = 0.4. The square's corners lie at length 1.41 and stay fully
// transparent, which makes the blob round.
constexpr const char* kShadowFragment = R"(#version 330 core
in vec2 vCorner;
in float vAlpha;
out vec4 fragColor;
void main() {
  float a = vAlpha * (1.0 - smoothstep(0.3, 1.0, length(vCorner)));
  fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Turns each particle towards the camera by spreading its corners along the camera's right and up
// axes. The size is the full width while the corners span two units, hence the 0.5: a size of 2
// reaches 1 unit to each side of the centre.
constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 p = iPositionSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (0.5 * iPositionSize.w);
  gl_Position = uViewProjection * vec4(p, 1.0);
  vCorner = aCorner;
  vColor = iColor;
}
)";

// Solid up to 0.55 of the radius with a soft rim beyond, so a particle looks fuller than a shadow
// blob.
constexpr const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float a = vColor.a * (1.0 - smoothstep(0.55, 1.0, length(vCorner)));
  fragColor = vec4(vColor.rgb, a);
}
)";

// Trails (3D positions, no texture) and the interface (2D positions, a sprite) share this program.
constexpr const char* kColoredVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = uMatrix * vec4(aPosition, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

// A plain product, so a white texture leaves the vertex colour as it is, and a Coverage8 image,
// read as white with alpha, takes on the vertex colour.
constexpr const char* kColoredFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// Two triangles covering the square from -1 to 1. Shadows and particles draw it once per instance,
// and their draw calls name its 6 vertices by number, so the two have to change together.
constexpr float kCorners[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};

// Whether a shader compiled or a program linked (`status`); if not, `error` gets `failure` and the
// object's log.
template <typename GetInteger, typename GetLog>
bool Built(GLuint object, GLenum status, GetInteger getInteger, GetLog getLog, const char* failure,
           std::string& error) {
  // Starts as false, so a query that writes nothing counts as a failure.
  GLint ok = GL_FALSE;
  getInteger(object, status, &ok);
  if (ok) return true;
  // Zeroed, so it reads as an empty string if the driver writes no log; GL cuts a longer log to
  // fit and still ends it with a null.
  char log[1024] = {};
  getLog(object, sizeof log, nullptr, log);
  error = std::string(failure) + log;
  return false;
}

// Returns 0 on failure, a name GL never gives to a shader; otherwise the caller owns the shader
// and has to delete it.
GLuint CompileShader(GLenum kind, const char* source, std::string& error) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  if (!Built(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog,
             "shader does not compile: ", error)) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Compiles both stages and links them, with 0 and a filled error on failure. Whatever was made up
// to the failing step is deleted on the way out, so the caller has nothing to tidy up.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
  GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource, error);
  if (!vertex) return 0;
  GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (!fragment) {
    glDeleteShader(vertex);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Deleting an attached shader only marks it; GL frees it together with the program. Doing it
  // before the link check covers the success and the failure path at once.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  if (!Built(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog,
             "shader program does not link: ", error)) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// With a buffer bound, GL takes a byte offset into that buffer where its signature asks for a
// pointer.
const void* Offset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

// Records the buffer bound to GL_ARRAY_BUFFER at this moment into the vertex array bound at this
// moment, so both must be bound before the call. A stride of 0 means tightly packed values. A
// divisor of 1 moves the attribute on once per instance instead of once per vertex.
void FloatAttribute(GLuint index, int size, GLsizei stride, size_t offset, bool perInstance) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, Offset(offset));
  glVertexAttribDivisor(index, perInstance ? 1 : 0);
}

// Plain names without a destructor, so it can be copied freely; the GL objects go only through
// GlState::Delete. The weak pointer does not keep the mesh alive and only tells when it is gone.
struct GpuMesh {
  std::weak_ptr<const Mesh> mesh;
  GLuint vao = 0, vertices = 0, indices = 0;
  GLsizei indexCount = 0;
};

// The texture map is keyed by address, and a new image can land where a dead one was. The weak
// pointer tells the two apart: it has expired if the entry belonged to the earlier image.
struct GpuTexture {
  std::weak_ptr<const Image> image;
  GLuint texture = 0;
};

// The merged scenery's GPU buffers, written as the merge makes its pieces: room for the whole of it
// first, then each piece in its place. Through the copy-write target, which is nobody's drawing state
// (the index buffer stays bound to the scenery's vertex array only).
class StaticUpload final : public StaticGeometrySink {
 public:
  // Only borrows the two buffer names; GlState creates and deletes them.
  StaticUpload(GLuint vertices, GLuint indices) : _vertices(vertices), _indices(indices) {}

  // Gives both buffers fresh storage, which drops their former contents. It has to come before the
  // writes, and these have to stay within the room reserved here, because GL refuses a write past
  // the end of a buffer.
  void Begin(std::size_t vertices, std::size_t mostIndices) override {
    Reserve(_vertices, vertices * sizeof(StaticVertex));
    Reserve(_indices, mostIndices * sizeof(std::uint32_t));
  }
  void WriteVertices(std::size_t first, std::span<const StaticVertex> vertices) override {
    Write(_vertices, first * sizeof(StaticVertex), vertices.data(), vertices.size_bytes());
  }
  // Positions come in elements and become bytes here: a first of 100 starts writing at byte 400,
  // as an index takes 4 bytes.
  void WriteIndices(std::size_t first, std::span<const std::uint32_t> indices) override {
    Write(_indices, first * sizeof(std::uint32_t), indices.data(), indices.size_bytes());
  }

 private:
  static void Reserve(GLuint buffer, std::size_t bytes) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    // A null pointer allocates the storage without filling it, so its contents are undefined until
    // written.
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
  }
  static void Write(GLuint buffer, std::size_t offset, const void* data, std::size_t bytes) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                    data);
  }

  GLuint _vertices;
  GLuint _indices;
};

}  // namespace

// Holds the GL objects and the caches behind the renderer. The context they were made in must
// still be current when this is destroyed, since the destructor calls GL.
struct GlRenderer::GlState {
  GLuint meshProgram = 0, staticProgram = 0, shadowProgram = 0, particleProgram = 0, coloredProgram = 0;
  GLuint instanceBuffer = 0, cornerBuffer = 0, shadowBuffer = 0, particleBuffer = 0, streamBuffer = 0;
  GLuint staticVertices = 0, staticIndices = 0;
  std::unique_ptr<StaticUpload> staticUpload;  // made with the two buffers above
  GLuint shadowVao = 0, particleVao = 0, trailVao = 0, uiVao = 0, staticVao = 0;
  // Scratch lists for DrawStatic, kept as members so that their memory is reused from frame to
  // frame.
  std::vector<GLsizei> rangeCounts;
  std::vector<const void*> rangeOffsets;
  GLuint sceneFramebuffer = 0, sceneColor = 0, sceneDepth = 0;
  int sceneWidth = 0, sceneHeight = 0;
  // Keyed by the mesh's own id, whereas textures are keyed by address and need an extra check on
  // lookup.
  std::map<std::uint64_t, GpuMesh> meshes;
  std::map<const Image*, GpuTexture> textures;
  int drawCalls = 0;
  // Set after the first GL error is logged, so a fault that recurs each frame does not flood the
  // log.
  bool reportedGlError = false;

  // Also runs on a half-built state after Build has failed: names never generated are still 0, and
  // GL ignores 0 in all of these delete calls.
  ~GlState() {
    for (auto& [id, mesh] : meshes) Delete(mesh);
    for (auto& [image, texture] : textures) glDeleteTextures(1, &texture.texture);
    for (GLuint program : {meshProgram, staticProgram, shadowProgram, particleProgram, coloredProgram})
      glDeleteProgram(program);
    GLuint buffers[] = {instanceBuffer, cornerBuffer,   shadowBuffer, particleBuffer,
                        streamBuffer,   staticVertices, staticIndices};
    // The counts here and below are written out by hand and must match the arrays when a buffer or
    // vertex array is added.
    glDeleteBuffers(7, buffers);
    GLuint arrays[] = {shadowVao, particleVao, trailVao, uiVao, staticVao};
    glDeleteVertexArrays(5, arrays);
    glDeleteFramebuffers(1, &sceneFramebuffer);
    glDeleteTextures(1, &sceneColor);
    glDeleteRenderbuffers(1, &sceneDepth);
  }

  static void Delete(GpuMesh& mesh) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vertices);
    glDeleteBuffers(1, &mesh.indices);
  }

  // Each program is linked only if the one before it succeeded. A nonzero coloredProgram therefore
  // proves all five are there, and error holds the first failure, not one that a later step wrote
  // over it. On false the buffers do not exist yet, and the destructor deletes what was linked.
  bool Build(std::string& error) {
    meshProgram = LinkProgram(kMeshVertex, kFlatFragment, error);
    if (meshProgram) staticProgram = LinkProgram(kStaticVertex, kFlatFragment, error);
    if (staticProgram) shadowProgram = LinkProgram(kShadowVertex, kShadowFragment, error);
    if (shadowProgram) particleProgram = LinkProgram(kParticleVertex, kParticleFragment, error);
    if (particleProgram) coloredProgram = LinkProgram(kColoredVertex, kColoredFragment, error);
    if (!coloredProgram) return false;

    glGenBuffers(1, &instanceBuffer);
    glGenBuffers(1, &cornerBuffer);
    glGenBuffers(1, &shadowBuffer);
    glGenBuffers(1, &particleBuffer);
    glGenBuffers(1, &streamBuffer);
    glGenBuffers(1, &staticVertices);
    glGenBuffers(1, &staticIndices);
    staticUpload = std::make_unique<StaticUpload>(staticVertices, staticIndices);
    glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);

    glGenVertexArrays(1, &shadowVao);
    glBindVertexArray(shadowVao);
    glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
    FloatAttribute(0, 2, 0, 0, false);
    glBindBuffer(GL_ARRAY_BUFFER, shadowBuffer);
    // Reads four floats starting at center, so the struct must keep the radius directly behind it;
    // the shader receives that as iBlob.w. The particle layout below relies on the same
    // arrangement for position and size.
    FloatAttribute(1, 4, sizeof(BlobShadow), offsetof(BlobShadow, center), true);
    FloatAttribute(2, 1, sizeof(BlobShadow), offsetof(BlobShadow, alpha), true);

    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
    FloatAttribute(0, 2, 0, 0, false);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    FloatAttribute(1, 4, sizeof(Billboard), offsetof(Billboard, position), true);
    FloatAttribute(2, 4, sizeof(Billboard), offsetof(Billboard, color), true);

    glGenVertexArrays(1, &trailVao);
    glBindVertexArray(trailVao);
    glBindBuffer(GL_ARRAY_BUFFER, streamBuffer);
    FloatAttribute(0, 3, sizeof(ColoredVertex), offsetof(ColoredVertex, position), false);
    FloatAttribute(2, 4, sizeof(ColoredVertex), offsetof(ColoredVertex, color), false);
    // With the array off, each vertex gets the constant that DrawScene sets with glVertexAttrib2f,
    // as trail vertices are drawn without texture coordinates of their own.
    glDisableVertexAttribArray(1);

    glGenVertexArrays(1, &staticVao);
    glBindVertexArray(staticVao);
    glBindBuffer(GL_ARRAY_BUFFER, staticVertices);
    FloatAttribute(0, 3, sizeof(StaticVertex), offsetof(StaticVertex, position), false);
    // The colour is four bytes, not floats, so FloatAttribute does not fit. GL_TRUE normalises
    // them: 255 reaches the shader as 1.0.
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(StaticVertex),
                          Offset(offsetof(StaticVertex, color)));
    // The index buffer binding belongs to the vertex array, so this must happen while staticVao is
    // bound. Array buffer bindings are instead captured attribute by attribute.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, staticIndices);

    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, streamBuffer);
    // The shader declares a vec3; GL fills the missing z with 0, so interface vertices need only
    // two floats.
    FloatAttribute(0, 2, sizeof(UiVertex), offsetof(UiVertex, position), false);
    FloatAttribute(1, 2, sizeof(UiVertex), offsetof(UiVertex, uv), false);
    FloatAttribute(2, 4, sizeof(UiVertex), offsetof(UiVertex, color), false);
    // Unbinds the array so that a later index buffer binding does not end up in uiVao by accident.
    glBindVertexArray(0);
    return true;
  }

  // Returns the GPU copy of a mesh and makes it on first use. The copy is looked up by id and
  // never refreshed, so changed geometry needs a new id to show. The reference stays valid while
  // other meshes are added, as map entries do not move, until DropUnused erases the entry. A newly
  // made copy leaves no vertex array bound, so the caller binds it afterwards.
  GpuMesh& MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    auto found = meshes.find(mesh->Id());
    if (found != meshes.end()) return found->second;
    GpuMesh gpu;
    gpu.mesh = mesh;
    gpu.indexCount = static_cast<GLsizei>(mesh->Indices().size());
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertices);
    glGenBuffers(1, &gpu.indices);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Vertices().size() * sizeof(MeshVertex)),
                 mesh->Vertices().data(), GL_STATIC_DRAW);
    FloatAttribute(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position), false);
    FloatAttribute(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal), false);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh->Indices().size() * sizeof(std::uint32_t)),
                 mesh->Indices().data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    return meshes.emplace(mesh->Id(), gpu).first->second;
  }

  // Meshes and images that nobody holds any more give their GPU copies back.
  void DropUnused() {
    // erase hands back the next entry, so the loop steps forward itself only when nothing was
    // removed. The GL objects are deleted first, while their names can still be read from the
    // entry.
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.mesh.expired()) {
        Delete(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.image.expired()) {
        glDeleteTextures(1, &it->second.texture);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Returns the texture of an image and uploads it on first use. Only the upload path binds the
  // texture, so callers must bind the result themselves.
  GLuint TextureFor(const std::shared_ptr<const Image>& image) {
    auto found = textures.find(image.get());
    if (found != textures.end() && !found->second.image.expired()) return found->second.texture;
    GpuTexture gpu;
    gpu.image = image;
    glGenTextures(1, &gpu.texture);
    glBindTexture(GL_TEXTURE_2D, gpu.texture);
    // GL by default expects each row to start at a multiple of 4 bytes. Coverage rows take one
    // byte per texel, so a 5 texel wide image would be read as if its rows were 8 bytes long.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A picture that can make its pixels again lets them go once they are here (a second copy of
    // every sprite and font atlas otherwise), and makes them again for a renderer made anew.
    std::vector<std::uint8_t> remade;
    const std::vector<std::uint8_t>* pixels = image->PixelsToUpload(remade);
    // If there are no pixels the texture still gets its size, with undefined contents.
    const void* data = pixels ? pixels->data() : nullptr;
    if (image->format == PixelFormat::Coverage8) {
      // One byte per texel; the sampler reads it as white with that alpha.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, image->width, image->height, 0, GL_RED, GL_UNSIGNED_BYTE, data);
      const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
      glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   data);
    }
    // Only now, because data may point into the image's own pixels; GL has copied them by the time
    // glTexImage2D returns.
    image->ReleasePixels();
    // The default filter wants mipmaps, and a texture without them would count as incomplete, so
    // this line is needed even apart from its smoothing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Keeps filtering at one edge from mixing in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // An entry found but expired belongs to a dead image that had the same address. Its texture
    // goes before the assignment below overwrites the only record of its name.
    if (found != textures.end()) glDeleteTextures(1, &found->second.texture);
    textures[image.get()] = gpu;
    return gpu.texture;
  }

  // Makes the scene's colour texture and depth buffer on first use and gives them new storage when
  // the size changes, under the same names. With an unchanged size it returns at once and leaves
  // the bindings alone.
  void EnsureSceneTarget(int width, int height) {
    if (sceneFramebuffer && width == sceneWidth && height == sceneHeight) return;
    if (!sceneFramebuffer) {
      glGenFramebuffers(1, &sceneFramebuffer);
      glGenTextures(1, &sceneColor);
      glGenRenderbuffers(1, &sceneDepth);
    }
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("The scene render target is incomplete");
    }
    // Recorded even when the target is incomplete, so the error appears once per size and not on
    // every frame.
    sceneWidth = width;
    sceneHeight = height;
  }

  // Replaces the buffer's whole storage, which lets the driver hand out new memory rather than
  // wait for earlier draws that still read the old. Vertex arrays refer to the buffer by name and
  // see the new data without being set up again. The buffer stays bound to GL_ARRAY_BUFFER.
  void Upload(GLuint buffer, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
  }

  // The merged scenery, whose buffers the merge itself wrote (StaticUpload).
  void DrawStatic(StaticGeometry& statics, const std::vector<IndexRange>& ranges,
                  const Mat4& viewProjection) {
    // Nothing is left to upload, so the change is only acknowledged. This comes before the check
    // for empty ranges, so it happens even when no scenery is in view.
    if (statics.Changed()) statics.GeometryTaken();
    if (ranges.empty()) return;
    rangeCounts.clear();
    rangeOffsets.clear();
    for (const IndexRange& range : ranges) {
      rangeCounts.push_back(static_cast<GLsizei>(range.count));
      // The range counts in indices while GL wants bytes: a range starting at index 300 begins at
      // byte 1200.
      rangeOffsets.push_back(Offset(range.first * sizeof(std::uint32_t)));
    }
    glUseProgram(staticProgram);
    glUniformMatrix4fv(glGetUniformLocation(staticProgram, "uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProjection));
    glBindVertexArray(staticVao);
    // Draws all visible ranges in one call, so many pieces of scenery count as a single draw call.
    glMultiDrawElements(GL_TRIANGLES, rangeCounts.data(), GL_UNSIGNED_INT, rangeOffsets.data(),
                        static_cast<GLsizei>(ranges.size()));
    ++drawCalls;
  }

  // Expects meshProgram to be in use with its camera and light uniforms set, since glUniform1i
  // acts on the current program. Instances of all batches go up in one buffer, and each batch then
  // draws its own stretch of it.
  void DrawMeshBatches(const std::vector<MeshBatch>& batches) {
    if (batches.empty()) return;
    std::vector<MeshInstance> instances;
    for (const MeshBatch& batch : batches)
      instances.insert(instances.end(), batch.instances.begin(), batch.instances.end());
    Upload(instanceBuffer, instances.data(), instances.size() * sizeof(MeshInstance));
    const GLint unlit = glGetUniformLocation(meshProgram, "uUnlit");
    size_t first = 0;
    for (const MeshBatch& batch : batches) {
      GpuMesh& gpu = MeshFor(batch.mesh);
      glBindVertexArray(gpu.vao);
      // Needed for each batch: MeshFor may just have bound a mesh's vertex buffer, and the
      // attribute calls below record whatever is bound.
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
      // OpenGL 3.3 has no draw call with a starting instance, so the attributes are pointed at the
      // batch's first instance instead. After batches of 3 and 5 instances, the third starts at 8
      // * sizeof(MeshInstance).
      const size_t base = first * sizeof(MeshInstance);
      // An attribute holds at most four floats, so the matrix goes in column by column at
      // locations 2 to 5. The normal matrix follows at 6 to 8 and the colour at 9, matching
      // kMeshVertex.
      for (int column = 0; column < 4; ++column) {
        FloatAttribute(2 + column, 4, sizeof(MeshInstance),
                       base + offsetof(MeshInstance, model) + column * sizeof(Vec4), true);
      }
      for (int column = 0; column < 3; ++column) {
        FloatAttribute(6 + column, 3, sizeof(MeshInstance),
                       base + offsetof(MeshInstance, normalMatrix) + column * sizeof(Vec3), true);
      }
      FloatAttribute(9, 4, sizeof(MeshInstance), base + offsetof(MeshInstance, color), true);
      glUniform1i(unlit, batch.material == MaterialKind::Unlit ? 1 : 0);
      // A null offset means the start of the index buffer that MeshFor tied to this vertex array.
      glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(batch.instances.size()));
      ++drawCalls;
      first += batch.instances.size();
    }
  }
};

GlRenderer::GlRenderer() : _gl(std::make_unique<GlState>()) {}

// Defaulted here and not where the class is declared, because deleting GlState needs its full
// definition.
GlRenderer::~GlRenderer() = default;

// Needs a current GL context. Returns null with error filled when the version is too low or a
// shader fails to build; the half-made renderer then cleans up after itself.
std::unique_ptr<GlRenderer> GlRenderer::Create(std::string& error) {
  // epoxy gives the version as ten times major plus minor, so 3.3 is 33, and a 3.1 context comes
  // out of the division and remainder below as "3.1".
  if (epoxy_gl_version() < 33) {
    error = "OpenGL 3.3 is needed, the context offers " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10);
    return nullptr;
  }
  std::unique_ptr<GlRenderer> renderer(new GlRenderer());
  if (!renderer->_gl->Build(error)) return nullptr;
  // Lets the merge write straight into the GPU buffers. It is a borrowed pointer into GlState, so
  // it must not be used once _gl is gone.
  renderer->_statics.SetSink(renderer->_gl->staticUpload.get());
  return renderer;
}

// The window size is kept at 1 or more, so a minimised window still gives a valid viewport. The
// picture is stored as it comes, in the GL convention with its origin at the bottom left.
void GlRenderer::SetOutput(int drawableWidth, int drawableHeight, PixelRect picture) {
  _drawableWidth = std::max(1, drawableWidth);
  _drawableHeight = std::max(1, drawableHeight);
  _picture = picture;
}

// Reaches the whole window only with the scissor test off, which is how DrawScene leaves it.
void GlRenderer::ClearOnly() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, _drawableWidth, _drawableHeight);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Clears the target and draws the scene: opaque meshes and scenery, then shadows, transparent
// meshes, trails and particles. With direct false, EnsureSceneTarget must have run for this size.
// With hidden true or no main camera it only clears.
void GlRenderer::DrawScene(int renderWidth, int renderHeight, bool direct, bool hidden) {
  GlState& gl = *_gl;
  const Camera* camera = Camera::Main();
  const Color background = camera ? camera->backgroundColor : Color{0.1f, 0.1f, 0.12f, 1.0f};
  // glClear obeys the depth mask, so with depth writes off the depth buffer would keep the last
  // frame.
  glDepthMask(GL_TRUE);
  if (direct) {
    // Straight into the window: the bars around the picture black, the picture the background.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const bool bars = _picture.x != 0 || _picture.y != 0 || _picture.width != _drawableWidth ||
                      _picture.height != _drawableHeight;
    glDisable(GL_SCISSOR_TEST);
    if (bars) {
      glViewport(0, 0, _drawableWidth, _drawableHeight);
      glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      // glClear ignores the viewport but obeys the scissor, so this is what keeps the background
      // colour off the bars.
      glEnable(GL_SCISSOR_TEST);
      glScissor(_picture.x, _picture.y, _picture.width, _picture.height);
    }
    glViewport(_picture.x, _picture.y, _picture.width, _picture.height);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, gl.sceneFramebuffer);
    glViewport(0, 0, renderWidth, renderHeight);
  }
  glClearColor(background.r, background.g, background.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // Reset up front, so a hidden scene reports zeros instead of the figures of the last one drawn.
  _stats.meshInstances = 0;
  _stats.triangles = 0;
  _stats.particles = 0;
  if (camera && !hidden) {
    const SceneBatches scene =
        SceneBatches::Build(*camera, _statics, Screen::Aspect(), &_detail, renderHeight);
    _stats.meshInstances = scene.InstanceCount();
    _stats.triangles = scene.Triangles();
    _stats.mergedRenderers = _statics.MergedRenderers();
    _stats.merges = _statics.Merges();
    _stats.particles = scene.particles.size();
    // Uses the same aspect as the batches above, so that what was selected for drawing matches
    // what the camera shows.
    const Mat4 viewProjection = camera->ProjectionMatrix(Screen::Aspect()) * camera->ViewMatrix();
    const RenderSettings& settings = RenderSettings::Current();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // the view mirrors the world (see Camera::ViewMatrix)
    glDisable(GL_BLEND);
    glUseProgram(gl.meshProgram);
    glUniformMatrix4fv(glGetUniformLocation(gl.meshProgram, "uViewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProjection));
    // The setting points the way the light travels, while the shader wants the way back to the
    // light. The direction must not be zero, as normalising it would give NaN and spoil the lit
    // colours.
    const Vec3 toLight = -glm::normalize(settings.lightDirection);
    glUniform3fv(glGetUniformLocation(gl.meshProgram, "uToLight"), 1, glm::value_ptr(toLight));
    glUniform3fv(glGetUniformLocation(gl.meshProgram, "uLightColor"), 1,
                 glm::value_ptr(Vec3(settings.lightColor)));
    glUniform3fv(glGetUniformLocation(gl.meshProgram, "uAmbient"), 1,
                 glm::value_ptr(Vec3(settings.ambientColor)));
    // Opaque things go first and write depth, so the blended passes below are hidden correctly
    // behind them.
    gl.DrawMeshBatches(scene.opaque);
    gl.DrawStatic(_statics, scene.staticRanges, viewProjection);

    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: drawing alpha 0.5 over 1
    // gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces still test depth but no longer write it, so a faint one does not block what
    // is drawn behind it later.
    glDepthMask(GL_FALSE);
    if (!scene.shadows.empty()) {
      // The blob and particle squares are drawn whichever way their corners wind, unlike the
      // meshes.
      glDisable(GL_CULL_FACE);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f, -4.0f);  // pull the blob above the ground it lies on
      glUseProgram(gl.shadowProgram);
      glUniformMatrix4fv(glGetUniformLocation(gl.shadowProgram, "uViewProjection"), 1, GL_FALSE,
                         glm::value_ptr(viewProjection));
      gl.Upload(gl.shadowBuffer, scene.shadows.data(), scene.shadows.size() * sizeof(BlobShadow));
      glBindVertexArray(gl.shadowVao);
      glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(scene.shadows.size()));
      ++gl.drawCalls;
      glDisable(GL_POLYGON_OFFSET_FILL);
      glEnable(GL_CULL_FACE);
    }
    if (!scene.transparent.empty()) {
      // Uniforms belong to the program, so the camera and light set for the opaque meshes still
      // hold and only the program has to be selected again.
      glUseProgram(gl.meshProgram);
      gl.DrawMeshBatches(scene.transparent);
    }
    glDisable(GL_CULL_FACE);
    if (!scene.trailTriangles.empty()) {
      glUseProgram(gl.coloredProgram);
      glUniformMatrix4fv(glGetUniformLocation(gl.coloredProgram, "uMatrix"), 1, GL_FALSE,
                         glm::value_ptr(viewProjection));
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, gl.TextureFor(SpriteLibrary::Get(SpriteLibrary::kWhite)));
      glUniform1i(glGetUniformLocation(gl.coloredProgram, "uTexture"), 0);
      gl.Upload(gl.streamBuffer, scene.trailTriangles.data(),
                scene.trailTriangles.size() * sizeof(ColoredVertex));
      glBindVertexArray(gl.trailVao);
      // Stands in for the disabled texture coordinate array; the middle of the white sprite leaves
      // the trail's own colour unchanged.
      glVertexAttrib2f(1, 0.5f, 0.5f);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(scene.trailTriangles.size()));
      ++gl.drawCalls;
    }
    if (!scene.particles.empty()) {
      glUseProgram(gl.particleProgram);
      glUniformMatrix4fv(glGetUniformLocation(gl.particleProgram, "uViewProjection"), 1, GL_FALSE,
                         glm::value_ptr(viewProjection));
      const Transform& eye = camera->GetTransform();
      // Normalised so that a scale on the camera's transform does not change the size of the
      // particles.
      glUniform3fv(glGetUniformLocation(gl.particleProgram, "uRight"), 1,
                   glm::value_ptr(glm::normalize(eye.Right())));
      glUniform3fv(glGetUniformLocation(gl.particleProgram, "uUp"), 1,
                   glm::value_ptr(glm::normalize(eye.Up())));
      gl.Upload(gl.particleBuffer, scene.particles.data(), scene.particles.size() * sizeof(Billboard));
      glBindVertexArray(gl.particleVao);
      glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(scene.particles.size()));
      ++gl.drawCalls;
    }
    // Writes go back on and the test goes off, so the scaled picture and the interface cover the
    // scene simply by being drawn later.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
  }
}

// Draws the finished scene texture over the picture area. It relies on DrawScene having left depth
// testing and culling off.
void GlRenderer::ScaleSceneIntoPicture(int /*renderWidth*/, int /*renderHeight*/) {
  GlState& gl = *_gl;
  // The bars around the picture stay black. The quad covers the picture, so without bars nothing is
  // cleared: on a software rasteriser a whole-window clear before the quad costs about as much as
  // the lower resolution saves.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  const bool bars = _picture.x != 0 || _picture.y != 0 || _picture.width != _drawableWidth ||
                    _picture.height != _drawableHeight;
  if (bars) {
    glViewport(0, 0, _drawableWidth, _drawableHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Scaling: a textured quad, which software rasterisers do much faster than a scaled blit.
  glViewport(_picture.x, _picture.y, _picture.width, _picture.height);
  // The scene has to replace what is in the window, whatever alpha its target holds.
  glDisable(GL_BLEND);
  glUseProgram(gl.coloredProgram);
  // The quad is already in clip space, from -1 to 1, so the matrix changes nothing and the
  // viewport alone places it on the picture.
  const Mat4 identity(1.0f);
  glUniformMatrix4fv(glGetUniformLocation(gl.coloredProgram, "uMatrix"), 1, GL_FALSE,
                     glm::value_ptr(identity));
  glUniform1i(glGetUniformLocation(gl.coloredProgram, "uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gl.sceneColor);
  const Color white{1.0f};
  const UiVertex quad[6] = {{{-1, -1}, {0, 0}, white}, {{1, -1}, {1, 0}, white}, {{1, 1}, {1, 1}, white},
                            {{-1, -1}, {0, 0}, white}, {{1, 1}, {1, 1}, white},  {{-1, 1}, {0, 1}, white}};
  gl.Upload(gl.streamBuffer, quad, sizeof quad);
  glBindVertexArray(gl.uiVao);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  ++gl.drawCalls;
  glBindVertexArray(0);
}

// Draws the collected interface commands over the picture, with the statistics text added last so
// that it ends up on top, and then stores the frame's draw call figures.
void GlRenderer::DrawInterface(int renderWidth, int renderHeight) {
  GlState& gl = *_gl;
  if (RenderSettings::Current().showStats) {
    char overlay[128];
    // The draw call figure is the previous frame's, because this frame's total is stored only at
    // the end of this method. snprintf cuts a text too long for the buffer.
    std::snprintf(overlay, sizeof overlay, "%d draw calls\n%.0f fps\n%dx%d", _stats.drawCalls,
                  static_cast<double>(_stats.framesPerSecond), renderWidth, renderHeight);
    UiText text;
    text.text = overlay;
    text.fontSize = 18.0f * Screen::DpiScale();
    text.align = TextAlign::Left;
    text.verticalAlign = TextVerticalAlign::Top;
    // y runs upwards, so the top left corner is at the full height: at height 1080 and scale 1 the
    // text starts at (8, 1072).
    text.center = {8.0f * Screen::DpiScale(),
                   static_cast<float>(Screen::Height()) - 8.0f * Screen::DpiScale()};
    text.color = {1.0f, 1.0f, 0.4f, 1.0f};
    text.shadowOffset = {1.5f, -1.5f};
    text.shadowColor = {0.0f, 0.0f, 0.0f, 0.8f};
    _ui.Text(text);
  }
  const int beforeUi = gl.drawCalls;
  if (!_ui.Commands().empty()) {
    glViewport(_picture.x, _picture.y, _picture.width, _picture.height);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(gl.coloredProgram);
    // Maps screen units, with the origin at the bottom left, onto the picture, so the interface
    // keeps its sharpness when the scene is drawn at a lower resolution.
    const Mat4 ortho =
        glm::ortho(0.0f, static_cast<float>(Screen::Width()), 0.0f, static_cast<float>(Screen::Height()));
    glUniformMatrix4fv(glGetUniformLocation(gl.coloredProgram, "uMatrix"), 1, GL_FALSE,
                       glm::value_ptr(ortho));
    glUniform1i(glGetUniformLocation(gl.coloredProgram, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    // All commands share one upload, and each draws its own range of it, in order, so later ones
    // lie on top.
    gl.Upload(gl.streamBuffer, _ui.Vertices().data(), _ui.Vertices().size() * sizeof(UiVertex));
    glBindVertexArray(gl.uiVao);
    const size_t visible = _ui.FirstVisibleVertex();
    for (const UiCommand& command : _ui.Commands()) {
      const size_t end = command.firstVertex + command.vertexCount;
      if (end <= visible) continue;  // under a cover of the whole picture
      // A command can straddle the first visible vertex. With visible at 60, one covering 48 to 72
      // draws 12 vertices from 60 on, and one covering 30 to 54 is skipped.
      const size_t first = std::max(command.firstVertex, visible);
      glBindTexture(GL_TEXTURE_2D, gl.TextureFor(command.texture));
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(end - first));
      ++gl.drawCalls;
    }
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
  _stats.uiDrawCalls = gl.drawCalls - beforeUi;
  _stats.uiVertices = _ui.Vertices().size();
  _stats.drawCalls = gl.drawCalls;
}

// Draws one whole frame. SetOutput must have given the window and picture sizes, and the context
// must be current; showing the finished frame is left to the caller.
void GlRenderer::RenderFrame() {
  GlState& gl = *_gl;
  CountFrame();
  gl.drawCalls = 0;
  // Sweeps the caches only now and then, so GPU copies may outlive their mesh or image by up to
  // 120 frames.
  if (_stats.frames % 120 == 0) gl.DropUnused();
  // The interface first: an opaque element over the whole picture leaves the scene unseen.
  CollectInterface(_ui);
  const bool sceneHidden = _ui.CoversPicture();
  const int renderWidth = Screen::RenderWidth(), renderHeight = Screen::RenderHeight();
  // At full scale the scene goes straight into the window; smaller, it is drawn apart and scaled up.
  const bool direct = sceneHidden || (renderWidth == _picture.width && renderHeight == _picture.height);
  // Done only when the scene is drawn apart, so at full scale the extra target is never allocated.
  if (!direct) gl.EnsureSceneTarget(renderWidth, renderHeight);
  _stats.renderWidth = renderWidth;
  _stats.renderHeight = renderHeight;

  DrawScene(renderWidth, renderHeight, direct, sceneHidden);
  if (direct) {
    // Hands the scene to the rasteriser before the interface goes on top. A software rasteriser that
    // gets the whole frame in one piece keeps far more memory for it (about 65 MB more with llvmpipe
    // for the shipped level drawn straight into the window), and starts on it later. (Drawn apart,
    // the scene is handed over anyway when its picture is sampled.)
    glFlush();
  } else {
    ScaleSceneIntoPicture(renderWidth, renderHeight);
  }
  // Taken before the interface, so it includes the scaling quad when there is one.
  _stats.sceneDrawCalls = gl.drawCalls;
  DrawInterface(renderWidth, renderHeight);
  CheckDrawCallBudget();

  // glGetError runs on each frame even after the first report, which clears the recorded error;
  // only the logging stops.
  if (const GLenum error = glGetError(); error != GL_NO_ERROR && !gl.reportedGlError) {
    gl.reportedGlError = true;
    Log::Error("OpenGL error " + std::to_string(error) + " while drawing a frame");
  }
}

// Reads the picture area back from the window, without the bars. The back buffer must still hold
// the frame, so it has to be called after RenderFrame and before the buffers are swapped.
Image GlRenderer::ReadPicture() const {
  Image image(_picture.width, _picture.height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> bottomUp(image.pixels.size());
  glReadPixels(_picture.x, _picture.y, _picture.width, _picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
               bottomUp.data());
  const size_t row = static_cast<size_t>(_picture.width) * 4;
  for (int y = 0; y < _picture.height; ++y) {
    // GL delivers the bottom row first while the image starts at the top, so rows are copied in
    // reverse: with a height of 3, row 0 comes from row 2.
    std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((_picture.height - 1 - y) * row), row,
                image.pixels.begin() + static_cast<std::ptrdiff_t>(y * row));
  }
  // The picture is opaque on screen whatever the blending left in the alpha channel.
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

}  // namespace platform
