#include <vidpack/camera/MZVCamera.h>
#include <vidpack/camera/internal/MZVCamThreads.h>
#include <vidpack/camera/internal/MZVCameraLog.h>
#include <vidpack/camera/internal/MZVThreads.h>
#include <vidpack/foundation/MZVUtils.h>
#include <vidpack/platform/Application.h>
#include <vidpack/platform/MainThread.h>

namespace vidpack {
namespace {

constexpr size_t kBlockSize = 1 << 20;
constexpr int kMostFailures = 5;
constexpr int kFirstBackOffMs = 250;
constexpr int kPipelineWaitMs = 2000;
constexpr int kLongestGapInPictureMs = 5;
constexpr int kMostDamagedPictures = 5;
constexpr int kDamageMemoryMs = 60'000;

constexpr int kLoginRefused = 401;
constexpr int kProxyLoginRefused = 407;
// Statuses that end the reader at once. The last is no HTTP status: a status line that carries it
// is refused like the others, not taken for a 200 as an unknown status is.
constexpr int kRefusals[] = {400, 403, 404, 405, 500, 501, 503, 18585656};

bool HoldsEndOfPicture(TByteView bytes) {
  // It is usually last, or just before the next part's header.
  constexpr size_t kTail = 256;
  return FindBytes(bytes.last(std::min(bytes.size(), kTail)), AsBytes("\xFF\xD9")) != kNotFound;
}

}  // namespace

TZVCamHTTPGetThread::TZVCamHTTPGetThread(ICameraWorkerHost& host, TZVGetData& pipeline,
                                         const std::string& address)
    : TZVCamThreadWithFFMPEG(host, pipeline, address, !host.Camera().CycleVideoImages()),
      FCycleVideoImages(host.Camera().CycleVideoImages()) {}

void TZVCamHTTPGetThread::Run() {
  ParseURL2(FURL, FHostName, FPath, FPort, FCamera.CameraPort());
  if (FHostName.empty()) return;
  FLoginsLeft = std::max(std::max(glLoginAttemptCount, 1) - FFmpegLogins(), 1);
  FProxy = FCamera.ProxyProperty().Settings();
  FBlock.emplace(kBlockSize);
  while (RunSession() == NextSession) {
  }
}

TZVCamHTTPGetThread::TNext TZVCamHTTPGetThread::RunSession() {
  FDamageCount = 0;
  FLastDamage.reset();
  const TInetHandle inet = FHost.OpenSession(FCamera.MJPEGTimeOut(), &Termination());
  InternetSetOption(inet, kOptionProxyUserName, FProxy.Username);
  InternetSetOption(inet, kOptionProxyPassword, FProxy.Password);
  if (!InternetConnect(inet, FHostName, FPort, FUserName, FPassword)) {
    if (!Terminated()) LogCameraFailure(FURL, "cannot connect: " + ZVMSocketErrorText());
    return Finish;
  }

  TNext next = NextRequest;
  while (next == NextRequest && !Terminated() && !Application().Terminated()) next = Request(inet);
  return next == NextSession && !Terminated() ? NextSession : Finish;
}

TZVCamHTTPGetThread::TNext TZVCamHTTPGetThread::Request(PInet inet) {
  if (!HttpOpenRequest(inet, "GET", FCycleVideoImages ? FPath + FHost.NextVideoImage() : FPath))
    return Finish;
  const int64_t decodedBefore = FPipeline.Decode.DecodedCount;
  int status = 0;
  const bool answered = HttpSendRequest(inet) && HttpQueryInfo(inet, status);

  if (std::ranges::count(kRefusals, status) > 0) {
    LogCameraFailure(FURL, "refused with HTTP status " + std::to_string(status));
    return Finish;
  }
  const bool wantsLogin = status == kLoginRefused || status == kProxyLoginRefused;
  // A redirect back to where the request began would be asked again for ever.
  const bool isLoop = IsRedirectLoop(inet);
  const bool failed = (!answered && !wantsLogin) || isLoop;
  if (failed) {
    return Failed(NextRequest, isLoop        ? "with a redirect back to itself"
                               : status != 0 ? "with HTTP status " + std::to_string(status)
                                             : "with no answer");
  }
  if (wantsLogin) return LogIn(inet, status == kProxyLoginRefused) ? NextRequest : Finish;
  FLoginsLeft = std::max(glLoginAttemptCount, 1);
  FIsLoginSettled = true;
  const TNext next = ReadReply(inet);
  return next == Finish || ShowedPicture(decodedBefore) ? next : Failed(next, "showing no picture");
}

// A request counts as answered once a picture of it has been shown: an answer that shows none,
// because it is empty, cut short or no picture, fails as an unanswered one does.
bool TZVCamHTTPGetThread::ShowedPicture(int64_t decodedBefore) {
  // The pipeline decodes behind the reader.
  WaitUntil([&] { return Terminated() || FPipeline.IsIdle(); }, kPipelineWaitMs);
  if (FPipeline.Decode.DecodedCount == decodedBefore) return false;
  FFailures = 0;
  return true;
}

// Five failures in a row end the stream, and the log says how the last one failed; before each
// new attempt the reader waits twice as long as before the last.
TZVCamHTTPGetThread::TNext TZVCamHTTPGetThread::Failed(TNext next, const std::string& how) {
  if (++FFailures >= kMostFailures) {
    if (!Terminated()) {
      LogCameraFailure(
          FURL, std::to_string(kMostFailures) + " requests in a row failed, the last " + how);
    }
    return Finish;
  }
  return Pause(int64_t{kFirstBackOffMs} << (FFailures - 1)) ? next : Finish;
}

bool TZVCamHTTPGetThread::LogIn(PInet inet, bool atProxy) {
  TZVMHeaderInfo& login = GetLoginInfo(inet, atProxy);
  std::string& userName = atProxy ? FProxy.Username : FUserName;
  std::string& password = atProxy ? FProxy.Password : FPassword;

  bool proceed = false;
  if (FLoginsLeft-- > 0 && FCamera.LoginPrompt()) {
    RaiseOnMainThread([&] {
      bool answer = atProxy;
      FCamera.DoGetLogin(&FCamera, login.realm, userName, password, answer);
      proceed = answer;
    });
  }
  if (!proceed) {
    if (!Terminated()) {
      LogCameraFailure(FURL, atProxy ? "the proxy refused the login (HTTP status 407)"
                                     : "the login was refused (HTTP status 401)");
      FCamera.OnLoginFailed(&FCamera, FURL);
    }
    FIsLoginSettled = true;
    return false;
  }
  login.TryCount = 0;
  InternetSetOption(inet, atProxy ? kOptionProxyUserName : kOptionUserName, userName);
  InternetSetOption(inet, atProxy ? kOptionProxyPassword : kOptionPassword, password);
  return true;
}

TZVCamHTTPGetThread::TNext TZVCamHTTPGetThread::ReadReply(PInet inet) {
  for (int64_t bytesRead = 0;;) {
    size_t count = 0;
    const bool isAlive = InternetReadFile(inet, {FBlock->data(), kBlockSize}, count);
    if (count == 0) return isAlive ? NextSession : NextRequest;
    count = ReadRestOfPicture(inet, count);
    FHost.PostDataRead(static_cast<int64_t>(count), FHostName);
    Pace();
    if (Terminated() || Application().Terminated()) return Finish;
    FPipeline.CopyFromBuffer({FBlock->data(), count});
    if (IsTooDamaged()) return NextSession;
    bytesRead += static_cast<int64_t>(count);
    Progress(bytesRead);
    if (FCycleVideoImages && IsBodyComplete(inet)) return NextSession;
  }
}

// Each block is followed by a pause, so a picture that is still coming in must not become two.
size_t TZVCamHTTPGetThread::ReadRestOfPicture(PInet inet, size_t count) {
  const int64_t deadline = ZVMGetTickCount() + FrameInterval(FCamera.FramePerSec());
  const TInetWaits usualWaits = GetInetWaits(inet);
  TInetWaits waits = usualWaits;
  for (size_t more = count; more > 0 && count < kBlockSize && ZVMGetTickCount() < deadline;
       count += more) {
    waits.WaitRecv = HoldsEndOfPicture({FBlock->data(), count}) ? 0 : kLongestGapInPictureMs;
    SetInetWaits(inet, waits);
    InternetReadFile(inet, {FBlock->data() + count, kBlockSize - count}, more);
  }
  SetInetWaits(inet, usualWaits);
  return count;
}

// One block in each frame interval; the first waits a whole one.
void TZVCamHTTPGetThread::Pace() {
  const int64_t now = ZVMGetTickCount();
  Pause(FrameInterval(FCamera.FramePerSec()) - (now - FLastPacing.value_or(now)));
  FLastPacing = now;
}

// A run of damaged pictures means that the stream has lost its way.
bool TZVCamHTTPGetThread::IsTooDamaged() {
  if (!FPipeline.Decode.IsImgError.exchange(false)) return false;
  const int64_t now = ZVMGetTickCount();
  FDamageCount = FLastDamage && now - *FLastDamage <= kDamageMemoryMs ? FDamageCount + 1 : 0;
  FLastDamage = now;
  return FDamageCount > kMostDamagedPictures;
}

}  // namespace vidpack
