// Sinks for playing; sources that are no sink's monitor for capturing. The default goes first.
#include <pulse/pulseaudio.h>
#include <vidpack/platform/AudioDevices.h>
#include <vidpack/platform/internal/PulseConnection.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vidpack {
namespace {

struct TDevice {
  std::string ServerName;
  std::string Description;
};

struct TListing {
  TPulseConnection* Connection;
  std::string DefaultName;
  std::vector<TDevice> Devices;
  bool HasDefault = false;
  bool Done = false;
};

void GotServerInfo(pa_context*, const pa_server_info* info, void* data, TAudioFlow flow) {
  auto& listing = *static_cast<TListing*>(data);
  const char* name =
      info ? (flow == afRender ? info->default_sink_name : info->default_source_name) : nullptr;
  listing.DefaultName = name ? name : "";
  listing.HasDefault = true;
  listing.Connection->Notify();
}

void Add(TListing& listing, int eol, const char* name, const char* description) {
  if (eol != 0) {
    listing.Done = true;
    listing.Connection->Notify();
    return;
  }
  if (name) listing.Devices.push_back({name, description ? description : name});
}

void GotSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  Add(*static_cast<TListing*>(data), eol, info ? info->name : nullptr,
      info ? info->description : nullptr);
}

void GotSource(pa_context*, const pa_source_info* info, int eol, void* data) {
  const bool isMonitor = info && info->monitor_of_sink != PA_INVALID_INDEX;
  Add(*static_cast<TListing*>(data), eol, info && !isMonitor ? info->name : nullptr,
      info ? info->description : nullptr);
}

// Waits for an operation that fills `done`; cancels it when time is up, after which its callback
// can no longer run.
bool Await(TPulseConnection& connection, pa_operation* operation, const bool& done) {
  if (!operation) return false;
  const bool finished = connection.WaitUntil(
      [&] { return done || pa_operation_get_state(operation) != PA_OPERATION_RUNNING; },
      kPulseReplyMs);
  const TPulseLock lock(connection);
  if (!done) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  return finished && done;
}

std::vector<TDevice> ListDevices(TAudioFlow flow) {
  const auto connection = TPulseConnection::Get();
  if (!connection) return {};
  TListing listing{connection.get()};
  pa_operation* info = nullptr;
  pa_operation* list = nullptr;
  {
    const TPulseLock lock(*connection);
    info = pa_context_get_server_info(
        connection->Context(),
        flow == afRender ? [](pa_context* c, const pa_server_info* i,
                              void* d) { GotServerInfo(c, i, d, afRender); }
                         : [](pa_context* c, const pa_server_info* i,
                              void* d) { GotServerInfo(c, i, d, afCapture); },
        &listing);
    list = flow == afRender
               ? pa_context_get_sink_info_list(connection->Context(), GotSink, &listing)
               : pa_context_get_source_info_list(connection->Context(), GotSource, &listing);
  }
  const bool hasDefault = Await(*connection, info, listing.HasDefault);
  if (!Await(*connection, list, listing.Done)) return {};
  if (hasDefault) {
    std::stable_partition(
        listing.Devices.begin(), listing.Devices.end(),
        [&](const TDevice& device) { return device.ServerName == listing.DefaultName; });
  }
  return listing.Devices;
}

const char* DefaultName(TAudioFlow flow) {
  return flow == afRender ? "@DEFAULT_SINK@" : "@DEFAULT_SOURCE@";
}

// The server's name of a device for the volume calls; empty when there is none such.
std::string VolumeTarget(TAudioFlow flow, int index) {
  if (IsDefaultAudioDevice(index)) return DefaultName(flow);
  const std::vector<TDevice> devices = ListDevices(flow);
  if (index < 0 || index >= static_cast<int>(devices.size())) return {};
  return devices[index].ServerName;
}

struct TVolumeReply {
  TPulseConnection* Connection;
  pa_cvolume Volume{};
  bool Found = false;
  bool Done = false;
};

template <class TInfo>
void GotVolume(pa_context*, const TInfo* info, int eol, void* data) {
  auto& reply = *static_cast<TVolumeReply*>(data);
  if (eol == 0 && info) {
    reply.Volume = info->volume;
    reply.Found = true;
    return;
  }
  reply.Done = true;
  reply.Connection->Notify();
}

bool ReadVolume(TPulseConnection& connection, TAudioFlow flow, const std::string& name,
                pa_cvolume& volume) {
  TVolumeReply reply{&connection};
  pa_operation* operation = nullptr;
  {
    const TPulseLock lock(connection);
    operation = flow == afRender
                    ? pa_context_get_sink_info_by_name(connection.Context(), name.c_str(),
                                                       GotVolume<pa_sink_info>, &reply)
                    : pa_context_get_source_info_by_name(connection.Context(), name.c_str(),
                                                         GotVolume<pa_source_info>, &reply);
  }
  if (!Await(connection, operation, reply.Done) || !reply.Found) return false;
  volume = reply.Volume;
  return true;
}

struct TSuccessReply {
  TPulseConnection* Connection;
  bool Success = false;
  bool Done = false;
};

void GotSuccess(pa_context*, int success, void* data) {
  auto& reply = *static_cast<TSuccessReply*>(data);
  reply.Success = success != 0;
  reply.Done = true;
  reply.Connection->Notify();
}

}  // namespace

int TAudioDevices::Count() const { return static_cast<int>(ListDevices(FFlow).size()); }

std::string TAudioDevices::Name(int index) const {
  const std::vector<TDevice> devices = ListDevices(FFlow);
  if (index < 0 || index >= static_cast<int>(devices.size())) return {};
  return devices[index].Description;
}

std::string TAudioDevices::ServerName(int index) const {
  if (IsDefaultAudioDevice(index)) return {};
  const std::vector<TDevice> devices = ListDevices(FFlow);
  if (index < 0 || index >= static_cast<int>(devices.size())) return {};
  return devices[index].ServerName;
}

bool TAudioDevices::GetVolume(int index, uint16_t& value) const {
  const auto connection = TPulseConnection::Get();
  const std::string name = VolumeTarget(FFlow, index);
  pa_cvolume volume;
  if (!connection || name.empty() || !ReadVolume(*connection, FFlow, name, volume)) return false;
  const double scaled = std::round(double(pa_cvolume_max(&volume)) * 65535 / PA_VOLUME_NORM);
  value = static_cast<uint16_t>(std::min(scaled, 65535.0));
  return true;
}

bool TAudioDevices::SetVolume(int index, uint16_t value) const {
  const auto connection = TPulseConnection::Get();
  const std::string name = VolumeTarget(FFlow, index);
  pa_cvolume volume;
  if (!connection || name.empty() || !ReadVolume(*connection, FFlow, name, volume)) return false;
  const auto target = static_cast<pa_volume_t>(std::lrint(double(value) * PA_VOLUME_NORM / 65535));
  pa_cvolume_scale(&volume, target);
  TSuccessReply reply{connection.get()};
  pa_operation* operation = nullptr;
  {
    const TPulseLock lock(*connection);
    operation = FFlow == afRender
                    ? pa_context_set_sink_volume_by_name(connection->Context(), name.c_str(),
                                                         &volume, GotSuccess, &reply)
                    : pa_context_set_source_volume_by_name(connection->Context(), name.c_str(),
                                                           &volume, GotSuccess, &reply);
  }
  return Await(*connection, operation, reply.Done) && reply.Success;
}

}  // namespace vidpack
