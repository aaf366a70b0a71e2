// A control that shows the video of one source: a camera, a receiver or any other video source.
//
// The source hands the view its frames on whatever thread delivers them. The view keeps at most
// one frame that it has not painted yet and drops the rest before copying them, so a slow screen
// never holds the source back; it paints on the main thread, with its canvas or with the painter
// of its RenderMode. Around the picture it draws a caption, "No Video", a search panel, a wait
// animation, a frame line and a full-screen button. See docs/display.md.
//
// Main thread, except the entry points that sources call on their delivering thread.
#pragma once

#include <vidpack/display/MZVCamViewPainter.h>
#include <vidpack/display/MZVMoveZones.h>
#include <vidpack/display/MZVWaitAnimation.h>
#include <vidpack/foundation/MZVBitmap.h>
#include <vidpack/foundation/MZVConsumers.h>
#include <vidpack/foundation/MZVCriticalSection.h>
#include <vidpack/foundation/MZVLocalize.h>
#include <vidpack/foundation/MZVType.h>
#include <vidpack/platform/Control.h>
#include <vidpack/platform/Export.h>
#include <vidpack/platform/Timer.h>

#include <array>
#include <atomic>
#include <memory>

namespace vidpack {

class TFullScreenWindow;
class TZVCamera;
class TZVVideoSource;

enum TZVMIconStyle : uint8_t { zvisClassic, zvisModern };

using TZVViewerOwnerDrawEvent = TEvent<void(TObject* sender, bool fullRedraw)>;

// The bus message that asks a view to repaint; its WParam is 1 for the whole control.
inline constexpr int WM_ZV_REPAINT_FRAME = 1025;

// The icon of the full-screen button: four outer corners, or with `fullScreen` four inner ones.
// Each line runs from its first point to its second.
struct VIDPACK_EXPORT TZVButtonLine {
  TPoint From, To;
};
VIDPACK_EXPORT std::array<TZVButtonLine, 8> FullScreenButtonLines(const TRect& rect, int space,
                                                                  bool fullScreen);
VIDPACK_EXPORT void DrawFullScreenButton(TCanvas& canvas, const TRect& rect, TColor color,
                                         int lineWidth, int space, bool fullScreen);

// The screen's bits per pixel, read on first use; for hosts, the views do not need it.
VIDPACK_EXPORT int ScreenBPP();

class VIDPACK_EXPORT TZVCamView : public TControl, public IVideoViewer {
 public:
  explicit TZVCamView(TComponent* owner = nullptr);
  ~TZVCamView() override;

  // Copies the settings, the events and the source of another view, which this one then shows too.
  void Assign(const TZVCamView& source);

  // --- The source

  TZVVideoSource* VideoSource() const;
  void SetVideoSource(TZVVideoSource* value);
  // The source, when it is a camera.
  TZVCamera* GetCamera() const;

  // Of a receiver's frames, only those of this sender and video index are shown, unless
  // AllowEmptyGUID is on. The GUID is written as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
  bool AllowEmptyGUID() const;
  void SetAllowEmptyGUID(bool value);
  std::string GUIDFrom() const;
  void SetGUIDFrom(std::string value);
  uint16_t IndexFrom() const;
  void SetIndexFrom(uint16_t value);

  // Off: the picture goes 5 to 10 seconds after the last frame.
  bool RememberLastFrame() const;
  void SetRememberLastFrame(bool value);
  // Asks a camera for the resolution that suits the view's size.
  bool UseOptimalVideoResolution() const;
  void SetUseOptimalVideoResolution(bool value);

  // --- How the picture is shown

  TZVCamViewMode ViewMode() const;
  void SetViewMode(TZVCamViewMode value);
  TZVMFrameScaleQuality FrameScaleQuality() const;
  void SetFrameScaleQuality(TZVMFrameScaleQuality value);
  // The requested mode; a painter that cannot be used here leaves software in force.
  TZVMRenderMode RenderMode() const;
  void SetRenderMode(TZVMRenderMode value);
  TZVMRenderMode CurrentRenderMode() const;
  TZVCamMoveMode CamMoveMode() const;
  void SetCamMoveMode(TZVCamMoveMode value);
  // Fits the control to the frames, unless it is aligned to its parent's client area.
  bool AutoSize() const;
  void SetAutoSize(bool value);

  // --- The caption

  const std::string& Title() const;
  void SetTitle(std::string value);
  TZVCameraCaptionParts CaptionParts() const;
  void SetCaptionParts(TZVCameraCaptionParts value);
  bool ShowCaption() const;
  void SetShowCaption(bool value);
  // At 96 pixels an inch, and at least 10.
  int CaptionHeight() const;
  void SetCaptionHeight(int value);
  TColor CaptionColor() const;
  void SetCaptionColor(TColor value);
  const TFont& CaptionFont() const;
  void SetCaptionFont(const TFont& value);
  // The text that the caption shows now.
  std::string GetCaptionText() const;

  // --- The other decorations

  bool ShowFrameRect() const;
  void SetShowFrameRect(bool value);
  TColor FocusLineColor() const;
  void SetFocusLineColor(TColor value);
  TColor HoverLineColor() const;
  void SetHoverLineColor(TColor value);
  bool ShowCameraSearch() const;
  void SetShowCameraSearch(bool value);
  TColor SearchPanelColor() const;
  void SetSearchPanelColor(TColor value);
  TColor SearchPanelTextColor() const;
  void SetSearchPanelTextColor(TColor value);
  TZVMIconStyle IconStyle() const;
  void SetIconStyle(TZVMIconStyle value);
  // Milliseconds without frames after which the wait animation shows; 0 or less never.
  int WaitAnimationDelay() const;
  void SetWaitAnimationDelay(int value);
  TZVMLanguage Language() const;
  void SetLanguage(TZVMLanguage value);
  // Shows the full-screen button when the mouse moves over the view.
  bool AllowFullScreen() const;
  void SetAllowFullScreen(bool value);
  bool IsInFocus() const;
  void SetIsInFocus(bool value);

  // A different value opens or closes the full-screen window.
  bool FullScreen() const;
  void SetFullScreen(bool value);
  // Stores the flag and repaints, without opening or closing a window.
  void ModifyFullScreen(bool value);
  // The copy of this view in the full-screen window, while it is open.
  TZVCamView* FullScreenView() const;
  // True in the full-screen window's copy, and in the view while its window is open.
  bool GetIsFullScreenViewer() const;

  // --- State

  bool HasImage() const;
  bool NewFrame() const;
  // For a multiview that painted the cell: the next frame may come.
  void MarkFramePainted();
  // A picture, or frames since the video-lost timer last looked.
  bool IsVideoPresent() const;
  bool IsWaitAnimationPlaying() const;
  bool IsCameraSearchPanelVisible() const;
  bool IsFullScreenButtonVisible() const;
  // Frames painted in the last whole second.
  double GetFPS();
  // The last accepted frame; read it only under LastFrameLock. Not marked for the analysis: the
  // view's own paint holds that lock by its private name, which this header cannot spell.
  TZVMBitmap& GetLastFrame();
  TZVCriticalSection& LastFrameLock();
  struct TImageInfo {
    bool HasImage = false;
    int ImgCount = 0;
    int IsViewerImage = 0;
    int OldImageWidth = 0;
    int OldImageHeight = 0;
  };
  TImageInfo GetLastImageInfo();
  // Takes the picture of another view.
  void AssignLastFrame(TZVCamView* view);
  // Forgets the picture; with `isCallEvent` raises OnClearLastFrame.
  void ClearLastFrame(bool isCallEvent) override;

  // --- Geometry, in client coordinates

  TRect GetClientArea() const;
  int GetClientAreaWidth() const { return std::max(GetClientArea().Width(), 0); }
  int GetClientAreaHeight() const { return std::max(GetClientArea().Height(), 0); }
  TRect GetCaptionRect() const;
  // Where a frame of this size goes in `clientArea`, by ViewMode.
  TRect GetVideoRect(const TRect& clientArea, int videoWidth, int videoHeight) const;
  TRect GetFrameRect() const;
  TRect GetFullScreenButtonRect() const;
  TRect GetWaitAnimationRect() const;
  // Also refreshes the Abort button's rectangle.
  TRect GetSearchPanelRect();
  TRect AbortButtonRect() const;
  TColor GetFrameColor() const;
  bool CanVideoCoverCaption() const;
  int GetFullScreenButtonThickness() const;
  int GetFullScreenButtonSpace() const;
  float GetFullScreenButtonColorRatio() const;

  // --- Painting

  // Any thread: asks the main thread to repaint the client area, or with `fullRepaint` all.
  void PostRepaintFrame(bool fullRepaint);
  void RepaintControl();
  void RepaintClientArea();
  bool DoOwnerDraw(bool fullRedraw);
  void LockUpdates();
  void UnlockUpdates(bool allowRedraw);
  bool IsUpdateLocked() const;
  void LockFocus();
  void UnlockFocus();
  TZVCamViewPainter* GetCurrentPainter() const;
  TZVCamViewPainterData* PainterData() const;
  // For a cell: its painter data takes what it needs of its multiview's, such as the context it
  // draws in and whether frames of any size can go there.
  void UpdateWithMultiViewData(const TZVCamViewPainterData& multiView);

  // The parts, drawn on any canvas with the client coordinates moved by (offX, offY).
  void DrawInit(TCanvas& canvas, int offX, int offY, bool& canDrawPaint);
  void DrawSoftwareClientArea(TCanvas& canvas, int offX, int offY, bool canDrawPaint);
  void DrawSoftwareOtherParts(TCanvas& canvas, int offX, int offY, bool drawCaption);
  void DrawBGToSoftware(TCanvas& canvas, int offX, int offY);
  void DrawCaption(TCanvas& canvas, int offX, int offY);
  void DrawFrameRect(TCanvas& canvas, int offX, int offY);
  void DrawCameraSearch(TCanvas& canvas, int offX, int offY);
  void DrawWaitAnimation(TCanvas& canvas, int offX, int offY);
  // At client coordinates.
  void DrawButtons(TCanvas& canvas);
  // Pictures of the parts, for painters that draw them as images.
  void DrawTextImg(TZVMBitmap& image);
  void DrawCaptionImg(TZVMBitmap& image);
  void DrawSearchCameraPanelImg(TZVMBitmap& image, int& left, int& top);
  void DrawWaitAnimationImg(TZVMBitmap& image);
  const TZVCustomCameraAnimationCounter* WaitCounter() const;

  // --- Entry points of the sources

  bool IsFullScreen() const override;
  std::string GUIDFilter() const override;
  void ViewerGetImageBMP(TObject* sender, const TZVMBitmap& frame, const TGUID& guid,
                         uint16_t videoIndex, bool isCamera) override;
  void ViewerBeginVideoStream(TObject* sender) override;
  void ViewerDoneVideoStream(TObject* sender, int status) override;
  void ViewerSearchCamera(TObject* sender) override;
  void ViewerSearchAnimationTimer() override;
  void ViewerDoneSearchCamera(TObject* sender, int status) override;
  void ViewerDoneControl(TObject* sender, int status) override;

  // --- Events on the main thread

  TNotifyEvent OnChangeFocus;
  // Before the frame is drawn; clearing `canDrawFrame` leaves it out.
  TZVCamPaintEvent OnPaint;
  // Set, it paints in place of the view.
  TZVViewerOwnerDrawEvent OnOwnerDraw;
  TNotifyEvent OnOwnerCameraSearch;
  TNotifyEvent OnBeginMove;
  TZVCamDoneEvent OnEndMove;
  TZVFullScreenEvent OnFullScreen;
  TNotifyEvent OnClearLastFrame;
  TNotifyEvent OnButtonAbortClick;
  // For a multiview that holds the view as one of its cells.
  TZVMultiCamPaintEvent OnMultiPaint;
  TNotifyEvent OnMultiBeginVideoStream;
  // On the delivering thread, under the source's display lock: a frame was taken. Set, the view
  // asks for no repaint itself.
  TNotifyEvent OnNewVideoFrame;

  // Public: the view is a hidden cell of a multiview, which paints it.
  bool IsMultiView = false;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void KeyDown(TKey& key, TShiftState shift) override;
  void KeyUp(TKey& key, TShiftState shift) override;

  // --- Pan and tilt by hand

  // The cursors of the directions; 1991 is a stop sign that nothing chooses.
  static constexpr TCursor crZVLeft = 1982, crZVRight = 1983, crZVUp = 1984, crZVDown = 1985,
                           crZVLeftDown = 1986, crZVLeftUp = 1987, crZVRightDown = 1988,
                           crZVRightUp = 1989, crZVCenter = 1990, crZVStop = 1991;
  // A camera source that plays, allows moves, and a CamMoveMode other than vcmmNone.
  bool CanCommandCamera() const;
  // Sends the held direction; stops the held directions; also forgets the hover.
  void MoveStateDownButton();
  void ResetStateDownButton();
  void ResetStateButton();
  TZVMoveZones HeldZones() const;
  TZVMoveZones HoverZones() const;

 protected:
  void Paint() override;
  void Resize() override;
  void ChangeScale(int multiplier, int divisor) override;
  void LooksChanged() override { RepaintControl(); }
  void DoEnter() override;
  void FocusChanged() override;
  void Notification(TComponent* component) override;

 private:
  // The settings, the frame, the timers, the search panel, the full-screen window and pan and
  // tilt, with the functions that serve them (display/internal/MZVCamViewCore.h).
  struct TCore;
  const std::unique_ptr<TCore> FCore;
};

// Puts the view's ten pan/tilt cursors into the cursor table, where a host may use them on its
// own controls too. Initialize calls it; each cursor's picture is made when a control first shows
// it.
VIDPACK_EXPORT void RegisterPanTiltCursors();

}  // namespace vidpack
