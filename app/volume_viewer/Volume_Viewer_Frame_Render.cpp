// Drawing the volume: the graphics probe, the 3D and 1D textures, the GLSL programs, the slicing with
// compositing or maximum intensity projection, gradient lighting and the anaglyph stereo passes.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QtGlobal>
#include <cstdio>
#include <vector>

#include "app/study/File_Interface_Unit.h"
#include "app/volume_viewer/Volume_Viewer_Frame_Unit.h"
#include "scene/Scene_Unit.h"

namespace qrn {

namespace {

// Texture coordinates from the volume object's local position: -1/2..1/2 on each axis maps onto 0..1.
const char* const Vertex_Program = R"(#version 120
void main() {
  gl_TexCoord[0] = vec4(gl_Vertex.xyz + 0.5, 1.0);
  gl_Position = ftransform();
}
)";

// The transfer function looked up at the intensity of the 3D texture: texel i (intensity i / 255) reads
// entry i at its centre.
const char* const Fragment_Program = R"(#version 120
uniform sampler3D Uniform_Volume_Texture;
uniform sampler1D Uniform_Color_LUT_Texture;
void main() {
  float a = texture3D(Uniform_Volume_Texture, gl_TexCoord[0].stp).a;
  gl_FragColor = texture1D(Uniform_Color_LUT_Texture, (a * 255.0 + 0.5) / 256.0);
}
)";

// Ambient plus diffuse light from the intensity's central differences; a zero gradient takes the floor.
const char* const Lighting_Fragment_Program = R"(#version 120
uniform sampler3D Uniform_Volume_Texture;
uniform sampler1D Uniform_Color_LUT_Texture;
uniform vec3 Uniform_Light_Vector;
uniform float Uniform_Ka, Uniform_Kd, Uniform_Scale_X, Uniform_Scale_Y, Uniform_Scale_Z;
float intensity(vec3 p) { return texture3D(Uniform_Volume_Texture, p).a; }
void main() {
  vec3 p = gl_TexCoord[0].stp;
  vec4 c = texture1D(Uniform_Color_LUT_Texture, (intensity(p) * 255.0 + 0.5) / 256.0);
  vec3 dx = vec3(Uniform_Scale_X, 0.0, 0.0), dy = vec3(0.0, Uniform_Scale_Y, 0.0), dz = vec3(0.0, 0.0, Uniform_Scale_Z);
  vec3 g = vec3(intensity(p + dx) - intensity(p - dx), intensity(p + dy) - intensity(p - dy),
                intensity(p + dz) - intensity(p - dz));
  float len = length(g);
  float ndl = len > 1e-6 ? max(dot(g / len, Uniform_Light_Vector), 0.1) : 0.1;
  gl_FragColor = vec4(Uniform_Ka * c.rgb + Uniform_Kd * c.rgb * ndl, c.a);
}
)";

// Returns the shader name, or 0 when it does not compile. In that case the first 1024 bytes of the
// log are warned and the shader is deleted.
GLuint Compile(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    qWarning("volume viewer: shader does not compile: %s", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Links the vertex program with a fragment program; 0 on failure. The samplers take units 0 and 1.
GLuint Link_Program(const char* fragment) {
  // Both stages are compiled even when one fails, so each failure logs its own message.
  const GLuint vs = Compile(GL_VERTEX_SHADER, Vertex_Program), fs = Compile(GL_FRAGMENT_SHADER, fragment);
  GLuint p = 0;
  if (vs && fs) {
    p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(p);
      p = 0;
    } else {
      // glUniform writes to the program in use, so the program is bound just long enough to fix
      // the two sampler units for its whole life.
      glUseProgram(p);
      glUniform1i(glGetUniformLocation(p, "Uniform_Volume_Texture"), 0);
      glUniform1i(glGetUniformLocation(p, "Uniform_Color_LUT_Texture"), 1);
      glUseProgram(0);
    }
  }
  // The program keeps the compiled code after linking, so the shader objects are released here in
  // every case.
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  return p;
}

// GL version of the current context as major * 10 + minor.
int GL_Version() {
  // For example, a version string starting "4.6" gives 46 and "2.1" gives 21. A null string leaves
  // both parts at 0, which gives 0.
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (v) std::sscanf(v, "%d.%d", &major, &minor);
  return major * 10 + minor;
}

}  // namespace

TGraphics_Support Probe_Graphics() {
  // The answer is computed once per process; every later call returns the same cached result.
  static bool probed = false;
  static TGraphics_Support support;
  if (probed) return support;
  probed = true;
  // The scene viewer is a QOpenGLWidget, which only the desktop platforms compose into their windows:
  // the offscreen and minimal platforms may create GL contexts, but a window holding one fails to flush.
  const QString platform = QGuiApplication::platformName();
  // On any other platform, support is returned as default-constructed, untouched by the probe.
  if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")) &&
      platform != QLatin1String("eglfs"))
    return support;
  QOpenGLContext context;
  context.setFormat(QSurfaceFormat::defaultFormat());
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  // A throwaway offscreen context is used only to query the driver. If it cannot be made current,
  // nothing more is filled in.
  if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface)) return support;
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  support.Renderer = std::string(renderer ? renderer : "?") + ", " + (version ? version : "?");
  GLint max_3d = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max_3d);
  // 3D textures are core from GL 1.2, and at least 128 texels along each side are required.
  support.Textures_3D = GL_Version() >= 12 && max_3d >= 128;
  // Both fragment programs are linked as a test and deleted at once. Shaders count as supported
  // only when both link.
  if (GL_Version() >= 20) {
    const GLuint a = Link_Program(Fragment_Program), b = Link_Program(Lighting_Fragment_Program);
    support.Shaders = a && b;
    if (a) glDeleteProgram(a);
    if (b) glDeleteProgram(b);
  }
  // The context and surface are destroyed when they leave scope.
  context.doneCurrent();
  return support;
}

// The GL names belong to the viewer's context, so it must be current to delete them. Without a
// context, nothing was ever uploaded through it.
TVolume_Viewer_Frame::~TVolume_Viewer_Frame() {
  Detach_Properties();
  if (gl_ && Volume_GL_Scene_Viewer && Volume_GL_Scene_Viewer->context()) {
    Volume_GL_Scene_Viewer->makeCurrent();
    for (GLuint* t : {&gl_->Gradient_Texture, &gl_->Intensity_Texture, &gl_->LUT_Texture, &gl_->Slice_Texture[0],
                      &gl_->Slice_Texture[1], &gl_->Slice_Texture[2]})
      if (*t) glDeleteTextures(1, t);
    if (gl_->Plain_Program) glDeleteProgram(gl_->Plain_Program);
    if (gl_->Lighting_Program) glDeleteProgram(gl_->Lighting_Program);
    Volume_GL_Scene_Viewer->doneCurrent();
  }
}

void TVolume_Viewer_Frame::Update_Color_LUT() {
  const T_DICOM_Data* d = Study();
  // Without a study, Color_Texels keeps its previous table.
  if (!d) return;
  Color_Texels = Build_Transfer_Function(s_.LUT_Kind, s_.Level, s_.Window, s_.Color_Inversion, s_.Transparency_Left,
                                         s_.Transparency_Right, Texel_Values(*d), s_.MIP_Enabled);
}

TTexel_Values Texel_Values(const T_DICOM_Data& d) {
  // The textures are built through the grey table of the study's range from the voxels as they are.
  return {d.Minimum_Value, d.Maximum_Value, d.Get_Pixel_Type(), d.Signed_Data};
}

// Kind 0 uploads the gradient volume as RGBA8; any other kind uploads the intensity volume as
// single-byte alpha.
void TVolume_Viewer_Frame::Upload_3D_Texture(int kind) {
  const T_DICOM_Data* d = Study();
  const bool gradient = kind == 0;
  GLuint& name = gradient ? gl_->Gradient_Texture : gl_->Intensity_Texture;
  const int64_t bytes = gradient ? d->Get_Gradient_Texture_Size() : d->Get_Intensity_Texture_Size();
  // A negative reported size gives an empty buffer instead of a huge allocation.
  std::vector<uint8_t> buffer(size_t(std::max<int64_t>(bytes, 0)), 0);
  if (!d->Load_Texture_Data(kind, buffer.data())) {
    // A short cache file: the texture stays empty (nothing of the volume shows).
    qWarning("volume viewer: the texture file %s is incomplete", d->Texture_File_Name(kind).c_str());
    // Load_Texture_Data may have filled part of the buffer, so it is zeroed again to avoid showing
    // half a volume.
    std::fill(buffer.begin(), buffer.end(), 0);
  }
  // The texture is always regenerated instead of being updated in place, since the dimensions may
  // have changed.
  if (name) glDeleteTextures(1, &name);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_3D, name);
  // Clamping stops samples at coordinates 0 and 1 from blending with the opposite face. Linear
  // filtering interpolates between voxels.
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Rows of single-byte texels need not be a multiple of 4 long: a width of 127 would be misread
  // under the default alignment. The setting stays in effect after this call.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (gradient)
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, d->Gradient_Texture_Dimension_X, d->Gradient_Texture_Dimension_Y,
                 d->Gradient_Texture_Dimension_Z, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
  else
    glTexImage3D(GL_TEXTURE_3D, 0, GL_ALPHA8, d->Intensity_Texture_Dimension_X, d->Intensity_Texture_Dimension_Y,
                 d->Intensity_Texture_Dimension_Z, 0, GL_ALPHA, GL_UNSIGNED_BYTE, buffer.data());
  glBindTexture(GL_TEXTURE_3D, 0);
}

void TVolume_Viewer_Frame::Upload_LUT_Texture() {
  Update_Color_LUT();
  // The table is rebuilt from the current settings and re-uploaded as a fresh 256-entry texture.
  if (gl_->LUT_Texture) glDeleteTextures(1, &gl_->LUT_Texture);
  glGenTextures(1, &gl_->LUT_Texture);
  glBindTexture(GL_TEXTURE_1D, gl_->LUT_Texture);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The 0xAARRGGBB words lie in memory as B, G, R, A: uploaded as BGRA the colours stay the 2D viewer's.
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, Color_Texels.data());
  glBindTexture(GL_TEXTURE_1D, 0);
}

void TVolume_Viewer_Frame::Prepare_Textures() {
  if (!gl_->Programs_Built) {
    // The flag is set before linking, so a failed link is not retried. Its program stays 0, and
    // Render_Volume then draws nothing in that mode.
    gl_->Programs_Built = true;
    gl_->Plain_Program = Link_Program(Fragment_Program);
    gl_->Lighting_Program = Link_Program(Lighting_Fragment_Program);
  }
  if (gl_->Gradient_Texture == 0 || Gradient_Reload) {
    // Each reload flag is cleared before the upload it asks for. A missing texture (name 0) is
    // uploaded even without the flag.
    Gradient_Reload = false;
    Upload_3D_Texture(0);
  }
  if (gl_->Intensity_Texture == 0 || Intensity_Reload) {
    Intensity_Reload = false;
    Upload_3D_Texture(1);
  }
  if (gl_->LUT_Texture == 0 || LUT_Changed) {
    LUT_Changed = false;
    Upload_LUT_Texture();
  }
  Upload_Slice_Textures();
}

void TVolume_Viewer_Frame::Paint() {
  TScene_Viewer& v = *Volume_GL_Scene_Viewer;
  // The GL resources are created lazily on the first paint.
  if (!gl_) gl_ = std::make_unique<TGL_Resources>();
  const QColor background(0, 0, 0x20);
  // Until a volume can be drawn, only the dark blue background is cleared.
  if (!Check_Render_Ready()) {
    v.Background = background;
    v.Clear();
    return;
  }
  Prepare_Textures();
  if (s_.Stereo_Enabled) {
    // Both eyes into one buffer: each pass writes only its colour channels; depth is cleared between them.
    Place_Stereo_Cameras();
    v.Background = Qt::black;
    v.Clear();
    Stereo_Pass = 0;
    v.Render_Scene(*Left_Camera);
    glClear(GL_DEPTH_BUFFER_BIT);
    Stereo_Pass = 1;
    v.Render_Scene(*Right_Camera);
    // Stereo_Pass is left at 0 and all colour channels are writable again, so drawing after the
    // stereo passes is not masked.
    Stereo_Pass = 0;
    Set_Full_Color_Mask();
  } else {
    v.Background = background;
    v.Clear();
    v.Render_Scene(*Volume_Camera);
  }
}

void TVolume_Viewer_Frame::Set_Stereo_Mask() {
  if (!Check_Render_Ready()) return;
  const std::array<bool, 3> m = s_.Stereo_Enabled ? Stereo_Color_Mask(s_.Stereo_Kind, int32_t(Stereo_Pass))
                                                  : std::array<bool, 3>{true, true, true};
  glColorMask(m[0], m[1], m[2], GL_TRUE);
}

void TVolume_Viewer_Frame::Set_Full_Color_Mask() { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }

void TVolume_Viewer_Frame::Render_Volume() {
  if (!Check_Render_Ready() || !gl_) return;
  const TVec3 scale = Volume_Object->Scale, position = Volume_Object->Position;
  // Zero or negative scale would make the vertex mapping below divide by zero.
  if (!(scale.x > 0 && scale.y > 0 && scale.z > 0)) return;  // a volume without extent draws nothing
  // The property panel's quality and lighting choice, when attached, override the frame's own
  // values.
  if (properties_) {
    Current_Quality = properties_->Quality.Current_Quality;
    Lighting_Active = properties_->Quality.Lighting_Active;
  }
  const GLuint program = Lighting_Active ? gl_->Lighting_Program : gl_->Plain_Program;
  if (!program) return;
  std::array<TVec3, 8> corners;
  for (size_t i = 0; i < 8; ++i)
    corners[i] = Volume_Clipping_Frame_Cube->Local_To_Scene(Box_Line_Nodes[i < 4 ? i : i + 1]);
  const TVec3 camera = Volume_Camera->Absolute_Position();
  const TVec3 centre = Volume_Clipping_Frame_Cube->Absolute_Position();
  const TVolume_Slices slices = Slice_Box(corners, camera, centre, Current_Quality);
  // The quality Slice_Box reports replaces the current one for later frames.
  Current_Quality = slices.Quality;
  if (slices.Polygons.empty()) return;

  // The pushed state restores blending, culling, lighting and texture enables after the slices are
  // drawn.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // With GL_MAX, each channel keeps the larger of source and destination and the blend factors are
  // ignored, which gives maximum intensity projection. Otherwise, slices are alpha-composited.
  glBlendEquation(s_.MIP_Enabled ? GL_MAX : GL_FUNC_ADD);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glUseProgram(program);
  // The current texture names at every use, so a reload never leaves a stale binding.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_1D, gl_->LUT_Texture);
  glActiveTexture(GL_TEXTURE0);
  // The lighting shader reads intensity from the alpha channel of whichever 3D texture is bound,
  // so the gradient texture must carry intensity in its alpha.
  glBindTexture(GL_TEXTURE_3D, Lighting_Active ? gl_->Gradient_Texture : gl_->Intensity_Texture);
  if (Lighting_Active) {
    // The light points from the camera toward the volume's centre, so surfaces facing the viewer
    // are lit.
    const TVec3 light = Normalize(centre - camera);
    glUniform3f(glGetUniformLocation(program, "Uniform_Light_Vector"), float(light.x), float(light.y), float(light.z));
    glUniform1f(glGetUniformLocation(program, "Uniform_Ka"), float(s_.Lighting_Ambient / 100.0));
    // Percent settings become factors. For example, ambient 40 gives Ka 0.4, and diffuse 60 gives
    // Kd 0.6 × 1.5 = 0.9.
    glUniform1f(glGetUniformLocation(program, "Uniform_Kd"), float(s_.Lighting_Diffuse / 100.0 * 1.5));
    // The shader's central differences step this far in texture space. For a volume 256 scene
    // units wide, that is 1/256 along x.
    glUniform1f(glGetUniformLocation(program, "Uniform_Scale_X"), float(1.0 / scale.x));
    glUniform1f(glGetUniformLocation(program, "Uniform_Scale_Y"), float(1.0 / scale.y));
    glUniform1f(glGetUniformLocation(program, "Uniform_Scale_Z"), float(1.0 / scale.z));
  }
  for (const std::vector<TVec3>& polygon : slices.Polygons) {
    glBegin(GL_TRIANGLE_FAN);
    for (const TVec3& p : polygon)
      glVertex3d((p.x - position.x) / scale.x, (p.y - position.y) / scale.y, (p.z - position.z) / scale.z);
    glEnd();
  }
  glUseProgram(0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_1D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_3D, 0);
  // The blend equation is returned to the additive default before the pushed state is restored.
  glBlendEquation(GL_FUNC_ADD);
  glPopAttrib();
}

}  // namespace qrn
