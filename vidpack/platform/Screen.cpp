// Over XCB, where an error is the result of the call that caused it. Xlib's handlers are
// process-wide, belong to the host, and end the process when the server goes away.
#include <sys/shm.h>
#include <vidpack/platform/Screen.h>
#include <vidpack/platform/ThreadSafety.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vidpack {
namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;

// XCB allocates replies and errors with malloc and leaves them to the caller, so delete would be
// wrong for them.
struct TFree {
  void operator()(void* memory) const { std::free(memory); }
};

template <class TData>
using TReply = std::unique_ptr<TData, TFree>;

// The memory that the server writes grabs into.
class TSharedSegment {
 public:
  TSharedSegment(xcb_connection_t* connection, size_t size) : FConnection(connection), FSize(size) {
    const int system = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (system < 0) return;
    // Mapped read-only on our side; the 0 that ends the attach request below lets the server
    // write. shmat reports failure as -1, not as null.
    if (void* memory = shmat(system, nullptr, SHM_RDONLY);
        reinterpret_cast<intptr_t>(memory) != -1) {
      FMemory = static_cast<const uint8_t*>(memory);
      const xcb_shm_seg_t id = xcb_generate_id(connection);
      // Waits for the server's answer, so that it has used the system id before the segment is
      // marked for removal below.
      const TReply<xcb_generic_error_t> error(
          xcb_request_check(connection, xcb_shm_attach_checked(connection, id, system, 0)));
      if (!error) FId = id;
    }
    shmctl(system, IPC_RMID, nullptr);  // it goes when both sides have let go
  }

  ~TSharedSegment() {
    if (FId != XCB_NONE) xcb_shm_detach(FConnection, FId);
    if (FMemory) shmdt(FMemory);
  }

  TSharedSegment(const TSharedSegment&) = delete;
  TSharedSegment& operator=(const TSharedSegment&) = delete;

  // XCB_NONE when the server cannot share memory with us.
  xcb_shm_seg_t Id() const { return FId; }
  const uint8_t* Memory() const { return FMemory; }
  size_t Size() const { return FSize; }

 private:
  xcb_connection_t* FConnection;
  size_t FSize;
  const uint8_t* FMemory = nullptr;
  xcb_shm_seg_t FId = XCB_NONE;
};

// What RandR says of the primary monitor's output.
struct TOutput {
  // Null when no output was found. Modes is empty then too, so SetDisplayMode returns before it
  // reads the timestamp.
  TReply<xcb_randr_get_screen_resources_current_reply_t> Resources;
  xcb_randr_crtc_t Controller = XCB_NONE;
  std::vector<xcb_randr_mode_info_t> Modes;
};

// `rows` holds `area` alone, packed without padding, while `pixels` holds the whole of `rect`.
// `area` must lie inside `rect`; pixels outside `area` are left as they are.
void CopyOpaque(const uint8_t* rows, const TRect& area, const TRect& rect,
                std::span<uint32_t> pixels) {
  for (int y = area.Top; y < area.Bottom; ++y) {
    // With a `rect` that starts at (-100, 0) and is 300 wide, and an `area` that starts at (0, 0),
    // row 2 begins at 2 * 300 + 100 = 700.
    const size_t first = static_cast<size_t>(y - rect.Top) * rect.Width() + (area.Left - rect.Left);
    for (uint32_t& pixel : pixels.subspan(first, area.Width())) {
      uint32_t value = 0;
      // Copied bytewise because `rows` is a plain byte pointer with no promise of alignment.
      std::memcpy(&value, rows, sizeof value);
      // At depth 24 the top byte has no defined value, so it is set to opaque.
      pixel = value | kOpaqueBlack;
      rows += sizeof value;
    }
  }
}

}  // namespace

// Root, Depth and HasRandR are settled in the constructor and only read afterwards. The shared
// memory changes with the grabs, under its own mutex.
class TScreen::TConnection {
 public:
  TConnection() {
    int number = 0;
    // The result is not null even on failure: the error is kept in the connection, which must
    // still be disconnected. Root then stays XCB_NONE, and Ask gives null.
    X = xcb_connect(nullptr, &number);
    if (xcb_connection_has_error(X)) return;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(X));
    // Steps to the screen that the display name asks for: ":0.1" gives 1 and so one step.
    for (; number > 0; --number) xcb_screen_next(&screens);
    Root = screens.data->root;
    Depth = screens.data->root_depth;
    // A request of an extension that the server lacks would end the connection.
    FHasSharedMemory = Has(xcb_shm_id);
    // RandR wants to be told which version the client speaks before other requests; 1.5 is the one
    // that brought monitors.
    HasRandR =
        Has(xcb_randr_id) && Ask(xcb_randr_query_version, xcb_randr_query_version_reply, 1U, 5U);
  }

  ~TConnection() {
    // The segment's destructor sends a detach request, so it must run while the connection is
    // still open.
    FSegment.reset();
    xcb_disconnect(X);
  }

  // Sends a request and waits for its reply; null on any error.
  template <class TRequest, class TCookie, class TData, class... TArguments>
  TReply<TData> Ask(TRequest request,
                    TData* (*reply)(xcb_connection_t*, TCookie, xcb_generic_error_t**),
                    TArguments... arguments) {
    // Taken only to be freed, since a null reply already tells the caller of the failure.
    xcb_generic_error_t* error = nullptr;
    TReply<TData> data(reply(X, request(X, arguments...), &error));
    std::free(error);
    return data;
  }

  // `area` must not be empty and must lie on the desktop, or the server refuses; TScreen::Grab
  // clips it first.
  bool Grab(const TRect& area, const TRect& rect, std::span<uint32_t> pixels) {
    const size_t size = sizeof(uint32_t) * area.Width() * area.Height();
    // Held until the copy is done, because the grabs share one segment and a second would
    // overwrite the first.
    const TLockGuard lock(FSegmentMutex);
    // The segment grows but does not shrink: a grab of 1920 x 1080 makes one of 8294400 bytes,
    // which smaller grabs then reuse. If the server cannot attach it, the flag turns false and the
    // grabs go through plain replies from then on.
    if (FHasSharedMemory && (!FSegment || FSegment->Size() < size)) {
      FHasSharedMemory = FSegment.emplace(X, size).Id() != XCB_NONE;
    }
    if (FHasSharedMemory) {
      const auto image =
          Ask(xcb_shm_get_image, xcb_shm_get_image_reply, Root, area.Left, area.Top, area.Width(),
              area.Height(), ~0U, XCB_IMAGE_FORMAT_Z_PIXMAP, FSegment->Id(), 0);
      // CopyOpaque relies on four bytes for each pixel and no padding; another size means another
      // layout.
      if (!image || image->size != size) return false;
      CopyOpaque(FSegment->Memory(), area, rect, pixels);
      return true;
    }
    const auto image = Ask(xcb_get_image, xcb_get_image_reply, XCB_IMAGE_FORMAT_Z_PIXMAP, Root,
                           area.Left, area.Top, area.Width(), area.Height(), ~0U);
    if (!image || static_cast<size_t>(xcb_get_image_data_length(image.get())) != size) return false;
    CopyOpaque(xcb_get_image_data(image.get()), area, rect, pixels);
    return true;
  }

  // The primary output, or else the first that is switched on.
  TOutput PrimaryOutput() {
    if (!HasRandR) return {};
    auto resources = Ask(xcb_randr_get_screen_resources_current,
                         xcb_randr_get_screen_resources_current_reply, Root);
    const auto primary =
        Ask(xcb_randr_get_output_primary, xcb_randr_get_output_primary_reply, Root);
    if (!resources || !primary) return {};
    const auto* first = xcb_randr_get_screen_resources_current_outputs(resources.get());
    std::vector<xcb_randr_output_t> outputs(first, first + resources->num_outputs);
    // The primary then stands in the list twice, which does not matter as the loop ends at the
    // first output in use. Without a primary the id is XCB_NONE, the query for it fails and the
    // search goes on.
    outputs.insert(outputs.begin(), primary->output);
    const std::span known(xcb_randr_get_screen_resources_current_modes(resources.get()),
                          resources->num_modes);
    for (const xcb_randr_output_t output : outputs) {
      const auto info = Ask(xcb_randr_get_output_info, xcb_randr_get_output_info_reply, output,
                            resources->config_timestamp);
      if (!info || info->crtc == XCB_NONE) continue;
      // `known` points into the resources and stays valid, since the move hands over the pointer
      // and not the memory. `resources` is null from here on, but this pass of the loop returns.
      TOutput found = {std::move(resources), info->crtc};
      for (const xcb_randr_mode_t id :
           std::span(xcb_randr_get_output_info_modes(info.get()), info->num_modes)) {
        // The output lists mere ids; the sizes are in the screen's table of modes.
        const auto mode = std::ranges::find(known, id, &xcb_randr_mode_info_t::id);
        if (mode != known.end()) found.Modes.push_back(*mode);
      }
      return found;
    }
    return {};
  }

  // False when the server refuses, as it does when a monitor would lie outside.
  bool SetDesktopSize(TSize size) {
    // RandR wants a physical size too. At 96 dots to an inch of 25.4 mm, 1920 pixels make 1920 *
    // 254 / 960 = 508 mm.
    const auto millimetres = [](int pixels) { return pixels * 254 / 960; };
    const auto request = xcb_randr_set_screen_size_checked(
        X, Root, size.Width, size.Height, millimetres(size.Width), millimetres(size.Height));
    // Waits for the server's verdict, where no error means success.
    return !TReply<xcb_generic_error_t>(xcb_request_check(X, request));
  }

  xcb_connection_t* X = nullptr;
  xcb_window_t Root = XCB_NONE;
  int Depth = 0;
  bool HasRandR = false;

 private:
  bool Has(xcb_extension_t& extension) const {
    // XCB keeps this reply with the connection, so unlike other replies it must not be freed.
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(X, &extension);
    return data && data->present;
  }

  TMutex FSegmentMutex;
  bool FHasSharedMemory VIDPACK_GUARDED_BY(FSegmentMutex) = false;
  std::optional<TSharedSegment> FSegment VIDPACK_GUARDED_BY(FSegmentMutex);
};

TScreen::TScreen() : FConnection(std::make_unique<TConnection>()) {}

TScreen::~TScreen() = default;

// XCB keeps the error once a connection breaks, so this also turns false when the server goes away
// later.
bool TScreen::IsConnected() const { return xcb_connection_has_error(FConnection->X) == 0; }

// Asked of the server each time, so it follows a change of the desktop's size.
TRect TScreen::DesktopRect() { return WindowRect(FConnection->Root).value_or(TRect()); }

std::vector<TMonitor> TScreen::Monitors() {
  std::vector<TMonitor> monitors;
  if (FConnection->HasRandR) {
    // The final 1 asks for active monitors alone.
    if (const auto list = FConnection->Ask(xcb_randr_get_monitors, xcb_randr_get_monitors_reply,
                                           FConnection->Root, 1)) {
      for (auto at = xcb_randr_get_monitors_monitors_iterator(list.get()); at.rem > 0;
           xcb_randr_monitor_info_next(&at)) {
        monitors.push_back({Bounds(at.data->x, at.data->y, at.data->width, at.data->height),
                            at.data->primary != 0});
      }
    }
  }
  // Without RandR, or when it names no monitor, the whole desktop counts as one primary monitor.
  if (!monitors.empty()) return monitors;
  if (const TRect desktop = DesktopRect(); !desktop.IsEmpty()) monitors.push_back({desktop, true});
  return monitors;
}

std::optional<TRect> TScreen::WindowRect(TWindowHandle window) {
  // The cast below would cut a handle of 0x100000005 down to window 5.
  if (window > UINT32_MAX) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window);
  const auto shape = FConnection->Ask(xcb_get_geometry, xcb_get_geometry_reply, id);
  // The geometry gives a position relative to the parent window, so the place on the desktop comes
  // from translating the window's own (0, 0).
  const auto place = FConnection->Ask(xcb_translate_coordinates, xcb_translate_coordinates_reply,
                                      id, FConnection->Root, 0, 0);
  if (!shape || !place) return std::nullopt;
  return Bounds(place->dst_x, place->dst_y, shape->width, shape->height);
}

bool TScreen::Grab(const TRect& rect, std::span<uint32_t> pixels) {
  // CopyOpaque reads pixels as 32-bit words, so other depths are refused.
  const bool hasOurLayout = FConnection->Depth == 24 || FConnection->Depth == 32;
  const TRect desktop = DesktopRect();
  if (!hasOurLayout || desktop.IsEmpty() || rect.IsEmpty()) return false;
  if (pixels.size() != static_cast<size_t>(rect.Width()) * rect.Height()) return false;
  const TRect area = rect.Intersected(desktop);
  // What lies off the desktop becomes black. When nothing is cut off, the grab overwrites each
  // pixel and the fill is spared.
  if (area != rect) std::ranges::fill(pixels, kOpaqueBlack);
  // A `rect` wholly off the desktop succeeds with a black picture; the server would refuse an
  // empty area.
  return area.IsEmpty() || FConnection->Grab(area, rect, pixels);
}

// Depth 24 is reported as 32, the room that a pixel takes; 16 and less stay as they are.
int TScreen::BitsPerPixel() { return FConnection->Depth > 16 ? 32 : FConnection->Depth; }

std::vector<TDisplayMode> TScreen::DisplayModes() {
  std::vector<TDisplayMode> modes;
  const TOutput output = FConnection->PrimaryOutput();
  for (const auto& mode : output.Modes)
    modes.push_back({{mode.width, mode.height}, BitsPerPixel()});
  return modes;
}

bool TScreen::SetDisplayMode(size_t index) {
  const TOutput output = FConnection->PrimaryOutput();
  // `index` counts in the order of DisplayModes, but the list is asked for anew, so it holds while
  // the output's modes stay the same.
  if (index >= output.Modes.size()) return false;
  // The server turns down a change whose timestamp is older than its latest configuration, so a
  // change made by another program in between ends in failure here.
  const xcb_timestamp_t stamp = output.Resources->config_timestamp;
  // Position, rotation and outputs are read so that they can be handed back below and the mode
  // alone changes.
  const auto now = FConnection->Ask(xcb_randr_get_crtc_info, xcb_randr_get_crtc_info_reply,
                                    output.Controller, stamp);
  if (!now) return false;

  // The desktop must hold the monitor at all times: grow it before, and shrink it after.
  const xcb_randr_mode_info_t& mode = output.Modes[index];
  const TRect desktop = DesktopRect();
  // From 1920 x 1080 to 2560 x 1440 at (0, 0) this grows at once. The other way it stays 2560 x
  // 1440 and is shrunk at the end.
  const TRect grown = desktop.United(Bounds(now->x, now->y, mode.width, mode.height));
  if (grown != desktop) FConnection->SetDesktopSize(grown.Size());
  const auto result =
      FConnection->Ask(xcb_randr_set_crtc_config, xcb_randr_set_crtc_config_reply,
                       output.Controller, XCB_CURRENT_TIME, stamp, now->x, now->y, mode.id,
                       now->rotation, now->num_outputs, xcb_randr_get_crtc_info_outputs(now.get()));
  TRect used;
  // Measured from the monitors as they are now, so after a failed change the desktop goes back to
  // what they need.
  for (const TMonitor& monitor : Monitors()) used = used.United(monitor.Bounds);
  // Right and Bottom rather than width and height, as the desktop starts at (0, 0): a lone monitor
  // from 1920 to 3840 needs 3840 pixels.
  if (used != grown) FConnection->SetDesktopSize({used.Right, used.Bottom});
  return result && result->status == XCB_RANDR_SET_CONFIG_SUCCESS;
}

}  // namespace vidpack
