/*
 * Draws camera views with fixed-function OpenGL, in a window of their own or as cells of a
 * multiview. The painter's methods take their per-view state from the data object passed in. A
 * view's or multiview's data owns a surface with its context, while a cell's data holds a weak
 * link to its multiview's surface and adds its own textures there. Draw is the whole path for a
 * view: build the pictures in memory, make the context current, clear, draw the layers, swap. A
 * cell goes through DrawWithBG, which neither selects a context nor swaps, so that has to happen
 * around it on the multiview's data.
 */
#include <vidpack/display/MZVCamView.h>
#include <vidpack/display/MZVCamViewOpenGL.h>
#include <vidpack/display/MZVMicrophoneViewer.h>
#include <vidpack/foundation/MZVCore.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Text.h>
#include <vidpack/platform/internal/GLSurface.h>
#include <vidpack/platform/internal/Math.h>
#include <vidpack/platform/internal/ScopeExit.h>

#include <GL/gl.h>

namespace vidpack {
namespace {

// Names are handed out here, never by OpenGL: each view's context is its own.
unsigned gNextTextureName = 1;

void SetColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  glColor3f(ZVMGetRValue(rgb) / 255.0F, ZVMGetGValue(rgb) / 255.0F, ZVMGetBValue(rgb) / 255.0F);
}

// After each coloured shape, so that textures are not tinted.
void ResetColor() { glColor3f(1, 1, 1); }

// glClear ignores the viewport, so this covers the whole surface and not just one view's part of
// it.
void Clear(TColor color) {
  const TColor rgb = ColorToRGB(color);
  glClearColor(ZVMGetRValue(rgb) / 255.0F, ZVMGetGValue(rgb) / 255.0F, ZVMGetBValue(rgb) / 255.0F,
               1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Texturing must be off here: under GL_REPLACE the bound texture's colour would take the place of
// the fill colour. It goes back on because DrawTexturedRect relies on finding it enabled.
void FillColor(const TRect& rect, TColor color) {
  glDisable(GL_TEXTURE_2D);
  SetColor(color);
  glRecti(rect.Left, rect.Top, rect.Right, rect.Bottom);
  ResetColor();
  glEnable(GL_TEXTURE_2D);
}

}  // namespace

// --- The context

TZVCustomCamViewPainterDataOpenGL::~TZVCustomCamViewPainterDataOpenGL() { Done(); }

// The quality is ignored because this data has no textures to filter.
bool TZVCustomCamViewPainterDataOpenGL::Init(TControl& viewer, TZVMFrameScaleQuality) {
  return DoInit(viewer);
}

// The surface stays local until its context works, so a failure leaves FSurface as it was and
// FInitialized false. The expose handler keeps a reference to the viewer, which therefore has to
// outlive the surface's events.
bool TZVCustomCamViewPainterDataOpenGL::DoInit(TControl& viewer) {
  FInitialized = false;
  auto surface = std::make_shared<TGLSurface>(viewer);
  if (!surface->Create() || !surface->MakeCurrent()) return false;
  surface->OnExpose = [&viewer] { viewer.Invalidate(); };
  // This needs the context made current above; glGetString gives null without one, and the test
  // below then reads as not supported.
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  FIsAnySize =
      extensions && LowerCase(extensions).find("gl_arb_texture_rectangle") != std::string::npos;
  FSurface = std::move(surface);
  FInitialized = true;
  return true;
}

bool TZVCustomCamViewPainterDataOpenGL::SetContext() { return FSurface && FSurface->MakeCurrent(); }

void TZVCustomCamViewPainterDataOpenGL::SwapBuffers() {
  if (FSurface) FSurface->SwapBuffers();
}

void TZVCustomCamViewPainterDataOpenGL::ShowSurface(bool value) {
  if (FSurface) FSurface->SetVisible(value);
}

// Dropping the surface is also what tells cells that the context is gone, since they hold it
// weakly. With no surface this does nothing, so the destructor may follow an earlier call.
void TZVCustomCamViewPainterDataOpenGL::Done() {
  if (!FSurface) return;
  FSurface->DoneCurrent();
  FSurface.reset();
  FInitialized = false;
}

// The width and height are in the control's units, while the viewport is in device pixels. For a
// control 400 wide on a surface 800 pixels wide, x = 400 lands on the right edge at pixel 800, so
// drawing code can keep to client coordinates.
void TZVCustomCamViewPainterDataOpenGL::DoOnControlResize(int width, int height, TColor color) {
  if (!SetContext()) return;
  FViewport = FSurface->DeviceSize();
  glViewport(0, 0, FViewport.Width, FViewport.Height);
  Clear(color);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Passing the height as the bottom and 0 as the top makes y grow downwards, as it does in the
  // control.
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // Set last, and not reached without a context, so a first paint that could not set up tries
  // again at the next one.
  FIsNonFirstDrawing = true;
}

// --- A view's or a cell's textures

TZVCamViewPainterDataOpenGL::TZVCamViewPainterDataOpenGL(bool isInMultiView)
    : FIsInMultiView(isInMultiView) {
  // The counter is shared by all data objects, so cells that live in one multiview context never
  // get the same name. Compatibility contexts create a texture when an unused name is first bound,
  // so glGenTextures is not needed.
  for (const TTexture texture : {kFrame, kText, kCaption, kSearchCamera}) {
    FNames[texture] = gNextTextureName++;
  }
  if (isInMultiView) FNames[kAudioViewer] = gNextTextureName++;
}

// A cell's textures live in its multiview's context, and go from there with the cell; once that
// context is gone they have gone with it.
TZVCamViewPainterDataOpenGL::~TZVCamViewPainterDataOpenGL() {
  // This runs before the base destructor's Done, while a view's own context still exists to delete
  // from.
  if (SetContext()) ReleaseTextures();
}

bool TZVCamViewPainterDataOpenGL::Init(TControl& viewer, TZVMFrameScaleQuality quality) {
  // A cell needs this later: UpdateWithMultiViewData sets its filters from it once there is a
  // context.
  FQuality = quality;
  if (!FIsInMultiView) {
    if (!DoInit(viewer)) return false;
    InitTextures(quality);
  }
  // A cell's textures wait for its multiview's context: whatever is current now may be another
  // control's, or none.
  FInitialized = true;
  return true;
}

void TZVCamViewPainterDataOpenGL::UpdateWithMultiViewData(const TZVCamViewPainterData& multiView) {
  FIsAnySize = multiView.SupportsAnyBitmapSize();
  if (!FIsInMultiView) return;
  // Null when the multiview is painted by something other than OpenGL; the link is then emptied
  // and SetContext returns false for this cell.
  const auto* gl = dynamic_cast<const TZVCustomCamViewPainterDataOpenGL*>(&multiView);
  // The same surface still holds this cell's textures, so they are kept and not uploaded afresh.
  if (gl && gl->Surface() == FMultiViewSurface.lock()) return;
  FMultiViewSurface = gl ? gl->Surface() : nullptr;
  // The sizes describe textures of the previous context. Kept, they would lead DrawTexturedRect to
  // glTexSubImage2D on a texture that has no storage in the new one, which is an error.
  FUploaded = {};
  if (SetContext()) InitTextures(FQuality);
}

bool TZVCamViewPainterDataOpenGL::SetContext() {
  if (!FIsInMultiView) return TZVCustomCamViewPainterDataOpenGL::SetContext();
  const std::shared_ptr<TGLSurface> surface = FMultiViewSurface.lock();
  return surface && surface->MakeCurrent();
}

// Without a context the quality is just remembered; a cell applies it when it next joins a
// multiview's surface.
void TZVCamViewPainterDataOpenGL::ChangeQuality(TZVMFrameScaleQuality quality) {
  FQuality = quality;
  if (SetContext()) InitTextures(quality);
}

void TZVCamViewPainterDataOpenGL::InitTextures(TZVMFrameScaleQuality quality) {
  FFilter = quality == zvmfscNormal ? GL_LINEAR : GL_NEAREST;
  for (const unsigned name : FNames) {
    if (name == 0) continue;
    glBindTexture(GL_TEXTURE_2D, name);
    // The minifying filter has to be set: its default expects mipmaps, and with level 0 alone the
    // texture would be incomplete and not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, FFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, FFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
}

// The context that holds the textures must be current. The names stay in FNames, and clearing the
// sizes makes a later draw allocate storage again.
void TZVCamViewPainterDataOpenGL::ReleaseTextures() {
  for (unsigned& name : FNames) {
    if (name != 0) glDeleteTextures(1, &name);
  }
  FUploaded = {};
}

// Stretches the image over the rectangle; an empty image or a texture without a name draws
// nothing. Storage is reused while the size holds: a first 1920x1080 frame allocates, the next of
// that size is copied into place, and a 1280x720 one allocates anew.
void TZVCamViewPainterDataOpenGL::DrawTexturedRect(const TZVMBitmap& image, TTexture texture,
                                                   const TRect& rect) {
  if (image.IsEmpty() || FNames[texture] == 0) return;
  glBindTexture(GL_TEXTURE_2D, FNames[texture]);
  const TSize size = {image.Width(), image.Height()};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (FUploaded[texture] == size) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.Width, size.Height, GL_BGRA, GL_UNSIGNED_BYTE,
                    image.ConstData().data());
  } else {
    // The GL_RGB internal format drops the alpha of the BGRA pixels, so images are drawn opaque.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size.Width, size.Height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 image.ConstData().data());
    FUploaded[texture] = size;
  }
  glBegin(GL_QUADS);
  // The first row in memory has texture coordinate 0 and goes to the top of the rectangle, so
  // images are expected top row first.
  glTexCoord2f(0, 0);
  glVertex2i(rect.Left, rect.Top);
  glTexCoord2f(1, 0);
  glVertex2i(rect.Right, rect.Top);
  glTexCoord2f(1, 1);
  glVertex2i(rect.Right, rect.Bottom);
  glTexCoord2f(0, 1);
  glVertex2i(rect.Left, rect.Bottom);
  glEnd();
}

// --- The painter

std::unique_ptr<TZVCamViewPainterData> TZVCamViewPainterOpenGL::CreateData(
    bool isInMultiView) const {
  return std::make_unique<TZVCamViewPainterDataOpenGL>(isInMultiView);
}

// A multiview needs a context but no textures, so it gets the base data. Methods that cast to
// TZVCamViewPainterDataOpenGL must not be given it.
std::unique_ptr<TZVCamViewPainterData> TZVCamViewPainterOpenGL::CreateDataMultiView() const {
  return std::make_unique<TZVCustomCamViewPainterDataOpenGL>();
}

// Works in memory and needs no context, but must come before DrawTo, which uploads these images.
void TZVCamViewPainterOpenGL::UpdateBitmaps(TZVCamView& view,
                                            TZVCamViewPainterDataOpenGL& data) const {
  if (view.IsMultiView) view.DrawTextImg(data.imgText);
  view.DrawCaptionImg(data.imgCaption);
  view.DrawSearchCameraPanelImg(data.imgSearchCamera, data.SearchPanelLeft, data.SearchPanelTop);
}

void TZVCamViewPainterOpenGL::Draw(TZVCamView& viewer, TZVCamViewPainterData& data) const {
  auto& gl = static_cast<TZVCamViewPainterDataOpenGL&>(data);
  if (!gl.Initialized()) return;
  UpdateBitmaps(viewer, gl);
  const TRect client = viewer.ClientRect();
  // Every paint draws all of it: the back buffer holds nothing from the last one.
  const TScopeExit finalize([&] { FinalizeDrawing(data); });
  InitializeDrawing(data, client.Width(), client.Height(), viewer.Color());
  StartDrawingControl(viewer.Color(), data);
  DrawTo(0, 0, client, viewer, data);
}

// Casts to the base class because a multiview's data comes here too. Once the first set-up has
// succeeded, paints leave viewport and projection alone, and a new size takes effect through
// DoOnControlResize.
void TZVCamViewPainterOpenGL::InitializeDrawing(TZVCamViewPainterData& data, int width, int height,
                                                TColor color) const {
  auto& gl = static_cast<TZVCustomCamViewPainterDataOpenGL&>(data);
  gl.SetContext();
  if (!gl.IsNonFirstDrawing()) gl.DoOnControlResize(width, height, color);
}

void TZVCamViewPainterOpenGL::StartDrawingControl(TColor color, TZVCamViewPainterData&) const {
  Clear(color);
}

void TZVCamViewPainterOpenGL::FinalizeDrawing(TZVCamViewPainterData& data) const {
  glFlush();
  static_cast<TZVCustomCamViewPainterDataOpenGL&>(data).SwapBuffers();
}

// Layers go from back to front: the frame or the text, caption, border, search panel, wait
// animation, full-screen button. The point x, y is where the view's own origin lies in the target,
// and clipRect is in the target's coordinates.
void TZVCamViewPainterOpenGL::DrawTo(int x, int y, const TRect& clipRect, TZVCamView& viewer,
                                     TZVCamViewPainterData& data) const {
  auto& gl = static_cast<TZVCamViewPainterDataOpenGL&>(data);
  if (!gl.Initialized()) return;
  // Nothing reaches past the rectangle, so a cell's cut frame leaves its neighbours alone.
  TSize viewport = gl.ViewportSize();
  const TRect client = viewer.ClientRect();
  double scaleX = client.Width() > 0 ? double(viewport.Width) / client.Width() : 1;
  double scaleY = client.Height() > 0 ? double(viewport.Height) / client.Height() : 1;
  if (viewport.Width <= 0 || viewport.Height <= 0) {
    // A cell has no context of its own: it draws in its multiview's, at the multiview's scale.
    GLint current[4] = {};
    glGetIntegerv(GL_VIEWPORT, current);
    viewport = {current[2], current[3]};
    scaleX = scaleY = 1;
  }
  glEnable(GL_SCISSOR_TEST);
  // The scissor box is in device pixels and measured from the bottom. At scale 2 with a viewport
  // 1200 high, a clip from 100 to 300 starts at 1200 - 600 = 600 and is 400 high.
  glScissor(RoundHalfEven(clipRect.Left * scaleX),
            RoundHalfEven(viewport.Height - clipRect.Bottom * scaleY),
            RoundHalfEven(clipRect.Width() * scaleX), RoundHalfEven(clipRect.Height() * scaleY));
  // glClear obeys the scissor box, so if it stayed on, the next paint would clear just this
  // rectangle.
  const TScopeExit unclip([] { glDisable(GL_SCISSOR_TEST); });

  const TRect area = viewer.GetClientArea().Moved(x, y);
  if (viewer.HasImage()) {
    gl.DrawTexturedRect(viewer.GetLastFrame(), TZVCamViewPainterDataOpenGL::kFrame,
                        viewer.GetFrameRect().Moved(x, y));
  } else {
    gl.DrawTexturedRect(gl.imgText, TZVCamViewPainterDataOpenGL::kText, area);
  }
  if (viewer.ShowCaption()) {
    gl.DrawTexturedRect(gl.imgCaption, TZVCamViewPainterDataOpenGL::kCaption,
                        viewer.GetCaptionRect().Moved(x, y));
  }
  if (const TColor color = viewer.GetFrameColor(); viewer.ShowFrameRect() && color != clNone) {
    glDisable(GL_TEXTURE_2D);
    SetColor(color);
    glLineWidth(1);
    glBegin(GL_LINE_LOOP);
    // Half-pixel positions run the line through pixel centres: at a scale of 1, a top of 0 gives y
    // = 0.5, which covers row 0.
    glVertex2f(area.Left + 1, area.Top + 0.5F);
    glVertex2f(area.Right, area.Top + 0.5F);
    glVertex2f(area.Right - 0.5F, area.Bottom - 1);
    glVertex2f(area.Left + 0.5F, area.Bottom - 0.5F);
    glEnd();
    ResetColor();
    glEnable(GL_TEXTURE_2D);
  }
  if (viewer.IsCameraSearchPanelVisible()) {
    const TZVMBitmap& panel = gl.imgSearchCamera;
    gl.DrawTexturedRect(
        panel, TZVCamViewPainterDataOpenGL::kSearchCamera,
        Bounds(gl.SearchPanelLeft + x, gl.SearchPanelTop + y, panel.Width(), panel.Height()));
  }
  if (viewer.IsWaitAnimationPlaying()) {
    const TRect rect = viewer.GetWaitAnimationRect().Moved(x, y);
    ZVCameraWaitAnimation().Draw(viewer.Canvas(), rect.Left, rect.Top, viewer.WaitCounter(), this,
                                 &data);
  }
  if (!viewer.IsMultiView && viewer.IsFullScreenButtonVisible()) {
    DrawFullScreenButton(
        data, viewer.GetFullScreenButtonRect(),
        ZVMChangeColorLuminance(ColorToRGB(viewer.Color()), viewer.GetFullScreenButtonColorRatio()),
        viewer.GetFullScreenButtonThickness(), viewer.GetFullScreenButtonSpace(),
        viewer.GetIsFullScreenViewer());
  }
}

// The fill comes before DrawTo sets the scissor, so clipRect does not limit it. With clNone, what
// is already there stays as the background.
void TZVCamViewPainterOpenGL::DrawWithBG(int x, int y, const TRect& clipRect, TColor color,
                                         TZVCamView& viewer, TZVCamViewPainterData& data) const {
  if (color != clNone) FillColor(viewer.GetClientArea().Moved(x, y), color);
  UpdateBitmaps(viewer, static_cast<TZVCamViewPainterDataOpenGL&>(data));
  DrawTo(x, y, clipRect, viewer, data);
}

// The image is drawn at its own size and the clip rectangle is not used. Its texture has a name in
// a cell's data, which is what this expects.
void TZVCamViewPainterOpenGL::DrawAudioTo(int x, int y, const TRect&,
                                          TZVMicrophoneView& audioViewer,
                                          TZVCamViewPainterData& data) const {
  auto& gl = static_cast<TZVCamViewPainterDataOpenGL&>(data);
  TZVMBitmap& image = gl.imgAudioViewer;
  audioViewer.DrawAudioViewerImg(image);
  gl.DrawTexturedRect(image, TZVCamViewPainterDataOpenGL::kAudioViewer,
                      Bounds(x, y, image.Width(), image.Height()));
}

void TZVCamViewPainterOpenGL::FillRect(TZVCamViewPainterData&, TColor color,
                                       const TRect& rect) const {
  FillColor(rect, color);
}

// It goes up as the "No Video" image does, which the next paint puts back.
void TZVCamViewPainterOpenGL::DrawImage(TZVCamViewPainterData& data, const TZVMBitmap& image,
                                        const TRect& rect) const {
  static_cast<TZVCamViewPainterDataOpenGL&>(data).DrawTexturedRect(
      image, TZVCamViewPainterDataOpenGL::kText, rect);
}

// The circle is one smoothed point as wide as the rectangle; the height affects just its centre.
// Smoothing puts the edge's coverage into alpha, so without blending the edge would not be
// softened.
void TZVCamViewPainterOpenGL::DrawCircle(TZVCamViewPainterData&, TColor color,
                                         const TRect& rect) const {
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
  glPointSize(static_cast<float>(rect.Width()));
  SetColor(color);
  glBegin(GL_POINTS);
  // The centre pixel of the rectangle.
  glVertex2f((rect.Left + rect.Right) / 2,   // NOLINT(bugprone-integer-division)
             (rect.Top + rect.Bottom) / 2);  // NOLINT(bugprone-integer-division)
  glEnd();
  ResetColor();
  glDisable(GL_BLEND);
  glDisable(GL_POINT_SMOOTH);
  glPointSize(1);
  glEnable(GL_TEXTURE_2D);
}

void TZVCamViewPainterOpenGL::DrawFullScreenButton(TZVCamViewPainterData&, const TRect& rect,
                                                   TColor color, int lineWidth, int space,
                                                   bool fullScreen) const {
  glDisable(GL_TEXTURE_2D);
  SetColor(color);
  const float half = lineWidth / 2.0F;
  for (const auto& [from, to] : FullScreenButtonLines(rect, space, fullScreen)) {
    // Each line is widened by half its width on every side, ends included, so lines that meet at a
    // corner fill it. With a width of 2, a line from (10, 10) to (20, 10) becomes 9 to 21 by 9 to
    // 11. The min and max let the ends come in either order.
    glRectf(std::min(from.X, to.X) - half, std::min(from.Y, to.Y) - half,
            std::max(from.X, to.X) + half, std::max(from.Y, to.Y) + half);
  }
  ResetColor();
  glEnable(GL_TEXTURE_2D);
}

namespace {
// One instance can serve many views, because what differs between them is in the data passed to
// each call.
TZVCamViewPainterOpenGL gOpenGLPainter;
}  // namespace

TZVCamViewPainter* ZVCamViewPainterOpenGL = &gOpenGLPainter;

}  // namespace vidpack
