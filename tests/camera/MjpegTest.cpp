// The camera's own reading: MJPEG over HTTP, still pictures and files.
#include <gtest/gtest.h>
#include <vidpack/camera/internal/MZVJpegScanner.h>
#include <vidpack/camera/internal/MZVStageInput.h>
#include <vidpack/platform/Application.h>

#include "tests/camera/WatchedCamera.h"
#include "tests/support/Clips.h"
#include "tests/support/Consumers.h"
#include "tests/support/HostileCamera.h"
#include "tests/support/ProcessUse.h"
#include "tests/support/WebServer.h"

namespace vidpack::test {
namespace {

// The scanner must give the same two pictures whether the stream comes byte by byte or in one
// piece, and must not be misled by an embedded picture, stray markers or cut-off pictures.
TEST(JpegScanner, FindsTheSamePicturesHoweverTheBytesAreSplit) {
  const std::string thumbnail = NumberedJpeg(1, 8, 8);
  // The length of an APP1 segment counts its own two bytes and the six of "Exif" with its two
  // zeros, hence 8 more than the thumbnail.
  const size_t length = thumbnail.size() + 8;
  std::string withExif = NumberedJpeg(2);
  // The segment goes in after the two bytes of the start marker. The thumbnail inside it has start
  // and end markers of its own, so a scanner that merely looked for the next end marker would cut
  // the outer picture short.
  withExif.insert(2, std::string{'\xFF', '\xE1', static_cast<char>(length >> 8),
                                 static_cast<char>(length), 'E', 'x', 'i', 'f', 0, 0} +
                         thumbnail);
  const std::string plain = NumberedJpeg(3);
  // In order: the tail of a picture whose start was missed, a whole picture, a stray end marker
  // with a lone 0xFF, a picture cut off after 200 bytes, a whole picture, and the start of one
  // that never ends. Only the two whole ones may come out.
  const std::string stream =
      plain.substr(100) + withExif + "\xFF\xD9\xFF" + plain.substr(0, 200) + plain + "\xFF\xD8";

  // Steps of one byte split each marker and each segment length, while the last step delivers the
  // whole stream at once.
  for (const size_t step : {size_t{1}, size_t{7}, stream.size()}) {
    TJpegScanner scanner;
    TStrings found;
    for (size_t at = 0; at < stream.size(); at += step) {
      TBytes piece = TMemoryStream(AsBytes(stream.substr(at, step))).Memory();
      // One piece may complete several pictures, as the largest step does, so the scanner is
      // drained after each piece.
      scanner.Append(piece);
      while (const auto picture = scanner.Next()) found.emplace_back(AsText(*picture));
    }
    EXPECT_EQ(found, (TStrings{withExif, plain})) << step;
  }
}

TEST(Mjpeg, PlaysAStreamToEveryConsumerUntilAborted) {
  TGuarded<std::string> request;
  const TScriptedServer server([&](TConnection& client) {
    const std::string head = BeginMjpegReply(client);
    if (head.empty()) return;
    request.Set(head);
    StreamNumberedFrames(client);
  });
  TSpyConsumer view, hiddenView, sender;
  int64_t reportedBytes = 0;
  // The @ stands in the query, so it must reach the server as part of the path and not be taken
  // for the end of a user name.
  TWatchedCamera watched(server.URL("/v?u=a@b"));
  TZVCamera& camera = watched.Camera;
  // A view marked full screen before it is registered gets no frames here, while the plain view
  // beside it does.
  hiddenView.FullScreen = true;
  camera.RegisterCamView(&view);
  camera.RegisterCamView(&hiddenView);
  camera.RegisterCamSender(&sender);
  camera.SetRotation(zvr90);
  camera.SetDebugDataRead(
      [&](TObject*, int64_t size, const std::string&) { reportedBytes += size; });
  camera.PlayVideoStream();
  camera.PlayVideoStream();  // refused while the first runs
  ASSERT_TRUE(PumpUntil([&] { return sender.Frames >= 5 && reportedBytes > 0; }));

  camera.Abort();
  // Counted after Abort and compared once the stream has wound down: a frame delivered after Abort
  // would make the two differ.
  const int frames = view.Frames;
  camera.WaitForVideoStream();
  EXPECT_EQ(watched.Status, 0);
  EXPECT_FALSE(camera.IsVideoPlaying());
  // Both calls of PlayVideoStream together leave a single pair of events, so the refused call must
  // raise none.
  EXPECT_EQ(watched.Events, (TStrings{"asked", "stream"}));
  EXPECT_EQ(view.Notices, (TStrings{"begin", "clear", "done 0"}));
  EXPECT_EQ(view.Frames, frames);
  EXPECT_EQ(hiddenView.Frames, 0);
  // Sorted, not consecutive: pictures may be skipped, but an older one must not follow a newer
  // one.
  EXPECT_TRUE(std::ranges::is_sorted(watched.Numbers.Get()));
  // The quarter turn swaps the sides, so the width seen by consumers is the height of the picture
  // that was sent.
  EXPECT_EQ(view.LastFrame.Get().Width(), 48);
  EXPECT_EQ(camera.GetCurrentImage()->Width(), 48);
  EXPECT_GE(camera.FrameIndex(), frames);
  EXPECT_TRUE(request.Get().starts_with("GET /v?u=a@b "));
  EXPECT_NE(request.Get().find("User-Agent: IP Camera\r\n"), std::string::npos);
}

TEST(Mjpeg, OnlyTheNewestWholePictureThatHasComeIsShown) {
  const TScriptedServer server([](TConnection& client) {
    const std::string third = NumberedJpeg(3);
    client.ReadHead();
    // There is neither a length nor a multipart boundary here, so the pictures can be told apart
    // only by their own markers.
    client.Send("HTTP/1.1 200 OK\r\n\r\n" + NumberedJpeg(1) + NumberedJpeg(2) +
                third.substr(0, 100));
    // The pause gives the camera time to show the second picture while the third is incomplete.
    // The first is skipped because a newer whole one came with it, and the unfinished third must
    // not hold the second back.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    client.Send(third.substr(100));
    client.WaitForClose();
  });
  TWatchedCamera watched(server.URL());
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForNumber(3));
  EXPECT_EQ(watched.Numbers.Get(), (std::vector{2, 3}));
}

// An Axis camera takes its rate from the stream's address, so a new rate plays the stream anew.
TEST(Mjpeg, ANewRateRestartsOnlyAnAxisStream) {
  const TScriptedServer server(ServeNumberedFrames);
  for (const TZVCameraType maker : {zvctAxis, zvctFoscam}) {
    TWatchedCamera watched(server.URL());
    watched.Camera.DoSetIPCameraTypes({maker});
    watched.Camera.PlayVideoStream();
    ASSERT_TRUE(watched.WaitForFrames(2));
    watched.Camera.SetFramePerSec(10);
    ASSERT_TRUE(watched.WaitForFrames(2));
    const long starts = maker == zvctAxis ? 2 : 1;
    EXPECT_EQ(std::ranges::count(watched.Events, "asked"), starts);
    // The first Axis play has ended with success to make way for the second. The Foscam play goes
    // on without an end, so its status is still -1.
    EXPECT_EQ(watched.Status, maker == zvctAxis ? kStatusSuccess : -1);
    EXPECT_TRUE(watched.Camera.IsStreamPlaying());
    watched.Camera.Abort();
    EXPECT_EQ(watched.WaitForEnd(), kStatusSuccess);
  }
}

TEST(Mjpeg, ShowsARealStreamAsDjpegDecodesIt) {
  const TTempDir folder;
  const std::string jpeg =
      MakeClip(folder.File("a.mjpeg"), {.Seconds = 0.04, .VideoCodec = "mjpeg"});
  // The pixels are compared for equality below, so djpeg must use the same fast DCT and plain
  // upsampling as the camera. Its default settings can round differently.
  RunShell("djpeg -dct fast -nosmooth -bmp " + jpeg + " > " + folder.File("a.bmp"));
  TZVMBitmap expected;
  expected.LoadFromFile(folder.File("a.bmp"));
  const TWebServer server(
      {.Login = TWebServer::Digest, .Password = "p@ss/", .Folder = folder.Path()});
  const TProxyServer proxy("relay", "word");

  // The password contains @ and /, which would break up the address, so they are written as %40
  // and %2F and the camera has to decode them before it logs in.
  TWatchedCamera watched(AddUserToURL(server.URL("/a.mjpeg"), "admin:p%40ss%2F@"));
  TZVProxyProperty& settings = watched.Camera.ProxyProperty();
  settings.SetProxyMode(zvmManualSettings);
  settings.SetHost("127.0.0.1");
  settings.SetPort(proxy.Port());
  settings.SetUsername("relay");
  settings.SetPassword("word");
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForSize({320, 240}));
  EXPECT_EQ(watched.LastFrame.Get().GetDIB24(), expected.GetDIB24());
  // The server could also be reached directly, so the right picture alone would not prove that the
  // proxy was used.
  EXPECT_GE(proxy.TunnelCount(), 1);
}

// Each connection fails in its own way: the first ends after one picture, the second stalls, the
// third sends pictures that cannot be decoded, and the fourth works. The camera must connect again
// each time without telling its owner.
TEST(Mjpeg, ResumesByItselfAfterEveryKindOfTrouble) {
  std::atomic<int> requests = 0;
  const TScriptedServer server([&](TConnection& client) {
    // A connection that brings no request is not counted, so the number below matches the real
    // requests.
    if (BeginMjpegReply(client).empty()) return;
    const int request = requests++;
    StreamNumberedFrames(client, 10 * request, 1);
    if (request == 1) {  // stalls in the middle of a picture
      client.Send(NumberedJpeg(0).substr(0, 300));
      // The server does not hang up here: the camera itself must give up the stalled connection,
      // or the next request never comes.
      client.WaitForClose();
    }
    // Pictures that cannot be decoded, until the camera gives this connection up.
    while (request == 2 && SendMjpegPart(client, "\xFF\xD8 noise \xFF\xD9"))
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    if (request == 3) StreamNumberedFrames(client, 100);
  });
  TWatchedCamera watched(server.URL());
  watched.Camera.PlayVideoStream();
  // Numbers from 100 on are sent only by the fourth connection, so reaching them proves that all
  // three troubles were overcome.
  EXPECT_TRUE(PumpUntil(
      [&] { return !watched.Numbers.Get().empty() && watched.Numbers.Get().back() >= 100; }));
  // No end was reported, and the single pair of events below shows that the new connections were
  // not announced as new streams.
  EXPECT_EQ(watched.Status, -1);
  EXPECT_EQ(watched.Events, (TStrings{"asked", "stream"}));
}

TEST(Mjpeg, AnEndlessPictureIsGivenUp) {
  TJpegScanner scanner;
  TBytes start = {0xFF, 0xD8};
  scanner.Append(start);
  for (int megabytes = 0; megabytes < 66; ++megabytes) {
    EXPECT_FALSE(scanner.Next());
    TBytes filler(1 << 20);
    scanner.Append(filler);
  }
  // Had the scanner kept the endless picture, this end marker would complete it and Next would
  // return more than 66 megabytes instead of picture 7.
  TBytes rest = TMemoryStream(AsBytes("\xFF\xD9" + NumberedJpeg(7))).Memory();
  scanner.Append(rest);
  EXPECT_EQ(AsText(scanner.Next().value()), NumberedJpeg(7));
}

// A stage that nobody empties: what waits stays bounded, and what is kept begins a picture.
TEST(Mjpeg, AStageThatFallsBehindKeepsOnlyTheNewestPicture) {
  // The filler has no 0xFF byte, so it can neither begin nor end a picture.
  const TBytes filler(1 << 20, 0x55);
  const std::string picture = NumberedJpeg(7);
  const size_t head = picture.size() / 2;
  TStageInput input;
  for (int megabytes = 0; megabytes < 40; ++megabytes) {
    // No picture has begun yet, so old filler may be dropped, and the size must stay within the
    // bound after each piece.
    input.Put(filler, std::nullopt);
    ASSERT_LE(input.Size(), TStageInput::kMostContinuing);
  }
  input.Put(AsBytes(picture.substr(0, head)), std::nullopt);
  // The same filler now belongs to a picture that has begun, so it must be kept even though nobody
  // takes it.
  for (int megabytes = 0; megabytes < 40; ++megabytes) input.Put(filler, std::nullopt);
  input.Put(AsBytes(picture.substr(head)), std::nullopt);
  TStageData data;
  ASSERT_TRUE(input.Take(data));
  EXPECT_TRUE(data.IsCut);
  // The 40 megabytes put in before the picture are gone and the 40 after its head are all there.
  // IsCut tells the taker that these bytes do not continue what came before.
  EXPECT_EQ(data.Bytes.size(), picture.size() + (40 << 20));
  EXPECT_EQ(AsText(TByteView(data.Bytes).first(head)), picture.substr(0, head));
  input.Done();

  // A picture that grows beyond the largest is given up whole.
  input.Put(AsBytes(picture.substr(0, head)), std::nullopt);
  for (int megabytes = 0; megabytes < 70; ++megabytes) input.Put(filler, std::nullopt);
  EXPECT_LE(input.Size(), TStageInput::kMostContinuing);
  ASSERT_TRUE(input.Take(data));
  EXPECT_TRUE(data.IsCut);
  // The first byte is filler and not the 0xFF of a start marker, so the head of the oversized
  // picture went with the rest.
  EXPECT_EQ(data.Bytes[0], 0x55);
}

TEST(Mjpeg, RubbishWithoutMarkersIsNotKept) {
  constexpr int kMegabytes = 200;
  const TScriptedServer server([](TConnection& client) {
    if (BeginMjpegReply(client).empty()) return;
    const std::string rubbish(1 << 20, '\x55');
    // Sending stops early if the camera hangs up. Otherwise all 200 megabytes go out before the
    // first picture, so seeing number 7 means that the camera has read through them.
    for (int sent = 0; sent < kMegabytes && client.Send(rubbish); ++sent) {
    }
    StreamNumberedFrames(client, 7);
  });
  TWatchedCamera watched(server.URL());
  watched.Camera.SetFramePerSec(1000);  // so that it reads fast
  // The peak of the process never falls, so the growth since this moment shows the most that
  // playing needed, even if it was freed again.
  const int64_t before = PeakResidentBytes();
  watched.Camera.PlayVideoStream();
  EXPECT_TRUE(watched.WaitForNumber(7));
  // The address sanitizer keeps freed blocks for a while, so it needs more room to show the
  // bound. Under the thread sanitizer the shadow of every page touched outweighs the bound, and
  // resident memory shows nothing of it: the other builds check it.
#if defined(__SANITIZE_THREAD__)
  static_cast<void>(before);
#else
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kMostMegabytes = kMegabytes / 2;
#else
  // A quarter of 200 is 50 megabytes, far less than a camera that kept the rubbish would need.
  constexpr int kMostMegabytes = kMegabytes / 4;
#endif
  EXPECT_LT(PeakResidentBytes() - before, int64_t{kMostMegabytes} << 20);
#endif
}

// A server without the page and a server that vanishes in mid-stream both end the play with status
// 1, and the same camera can be played again after the first failure.
TEST(Mjpeg, AMissingOrDeadCameraEndsWithFailure) {
  const TWebServer empty;
  TWatchedCamera watched(empty.URL("/missing"));
  watched.Camera.PlayVideoStream();
  EXPECT_EQ(watched.WaitForEnd(), 1);

  auto server = std::make_unique<TScriptedServer>(ServeNumberedFrames);
  watched.Camera.SetURL(server->URL());
  watched.Camera.PlayVideoStream();
  // Frames must have come before the server goes, so that a running stream is lost rather than a
  // connection refused.
  ASSERT_TRUE(watched.WaitForFrames(2));
  server.reset();
  EXPECT_EQ(watched.WaitForEnd(), 1);
}

TEST(Mjpeg, AsksForALoginAsOftenAsItMay) {
  const TScriptedServer server([](TConnection& client) {
    for (std::string head; !(head = client.ReadHead()).empty();) {
      if (head.find("YWRtaW46c2VjcmV0") != head.npos) {
        client.Send("HTTP/1.1 200 OK\r\n\r\n");
        return StreamNumberedFrames(client);
      }
      // The empty body has a stated length, so the connection stays usable and the loop can read
      // the next attempt from it.
      client.Send(
          "HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"door\"\r\nContent-Length: 0\r\n\r\n");
    }
  });
  struct TCase {
    bool Prompt;
    int RightAt, Questions;
  };
  // Without a prompt nobody is asked and the play fails. With wrong answers throughout it fails
  // after five questions. With the right answer at the second question it gets in.
  for (const TCase& test : {TCase{false, 1, 0}, {true, 99, 5}, {true, 2, 2}}) {
    int questions = 0;
    TWatchedCamera watched(server.URL());
    watched.Camera.SetLoginPrompt(test.Prompt);
    watched.Camera.OnLogin = [&](TObject*, const std::string& realm, std::string& user,
                                 std::string& password, bool& proceed) {
      EXPECT_EQ(realm, "door");
      // The camera must hand over proceed as false, and the handler sets it to true to have the
      // login tried.
      EXPECT_FALSE(std::exchange(proceed, true));
      user = "admin";
      password = ++questions == test.RightAt ? "secret" : "wrong";
    };
    watched.Camera.PlayVideoStream();
    const bool getsIn = test.RightAt == test.Questions;
    EXPECT_TRUE(getsIn ? watched.WaitForFrames(1) : watched.WaitForEnd() == 1);
    EXPECT_EQ(questions, test.Questions);
    // A play that fails reports one login failure, not one for each wrong answer.
    EXPECT_EQ(watched.LoginFailures, getsIn ? 0 : 1);
  }
}

TEST(Mjpeg, CyclesThroughStillPictures) {
  TGuarded<std::string> asked;
  const TScriptedServer server([&](TConnection& client) {
    for (std::string head; !(head = client.ReadHead()).empty();) {
      // The size of the literal includes its closing zero, so one less is the index just after the
      // prefix: 12 - 1 = 11, the letter of the picture.
      const char name = head[std::size("GET /still/") - 1];
      asked.With([&](std::string& names) { names += name; });
      const std::string jpeg = NumberedJpeg(name);
      client.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(jpeg.size()) + "\r\n\r\n" +
                  jpeg);
    }
  });
  TWatchedCamera watched(server.URL("/still/"));
  watched.Camera.SetCycleVideoImages(true);
  watched.Camera.SetVideoImagesURLs({"a", "b", "c"});
  // The index lies beyond the three pictures. The cycle must then begin with the first: wrapping
  // 10 around would give 1 and begin with "b".
  watched.Camera.SetVideoImageIndex(10);
  watched.Camera.PlayVideoStream();
  ASSERT_TRUE(watched.WaitForFrames(4));
  // More requests may have come in by now, so only the first four are compared.
  EXPECT_EQ(asked.Get().substr(0, 4), "abca");
}

TEST(Mjpeg, AFilePlaysWholeAndIsRecordedTurned) {
  const TTempDir folder;
  std::string pictures;
  std::vector<int> numbers;
  for (int number = 0; number < 100; ++number)
    pictures += NumberedJpeg(numbers.emplace_back(number));
  WriteFile(folder.File("in"), pictures);

  TWatchedCamera watched;
  watched.Camera.SetFramePerSec(500);
  watched.Camera.SetRotation(zvr90);
  watched.Camera.SetFilename(folder.File("out"));
  watched.Camera.SetToFile(true);
  watched.Camera.PlayVideoFile(folder.File("in"));
  EXPECT_EQ(watched.WaitForEnd(), 0);
  // Unlike a live stream, a file may not skip pictures, even at this high rate.
  EXPECT_EQ(watched.Numbers.Get(), numbers);
  watched.Camera.SetToFile(false);
  EXPECT_TRUE(ReadFile(folder.File("out")).starts_with("--myboundary\r\n"));
  // The output is width, height and number of frames: the sides are swapped by the turn, and all
  // 100 pictures were recorded.
  EXPECT_EQ(RunShell("ffprobe -v error -f mjpeg -count_frames -show_entries "
                     "stream=width,height,nb_read_frames -of csv=p=0 " +
                     folder.File("out")),
            "48,64,100\n");

  WriteFile(folder.File("rubbish"), "no picture");
  for (const char* name : {"rubbish", "missing"}) {
    watched.Camera.PlayVideoFile(folder.File(name));
    EXPECT_EQ(watched.WaitForEnd(), 1);
  }
  // One picture in 100 seconds, so the play cannot have finished by itself when Abort comes.
  watched.Camera.SetFramePerSec(0.01);
  watched.Camera.SetDeviceType(zvdtUserData);  // a file is aborted whatever the source
  watched.Camera.PlayVideoFile(folder.File("in"));
  watched.Camera.Abort();
  EXPECT_EQ(watched.WaitForEnd(), 0);
}

TEST(Mjpeg, AFullDiskAndAFailingHandlerDoNotStopThePicture) {
  std::atomic<int> reported = 0;
  Application().OnException = [&](const std::exception&) { ++reported; };
  const TScriptedServer server(ServeNumberedFrames);
  TWatchedCamera watched(server.URL());
  // Each write to this Linux device fails as if the disk were full.
  watched.Camera.SetFilename("/dev/full");
  watched.Camera.SetToFile(true);
  watched.Camera.OnGetRegions = [&](TObject*, TZVMBitmap&, TZVMotionDetector&) {
    // The handler removes itself before it throws, so it fails only once.
    watched.Camera.OnGetRegions = nullptr;
    throw Exception("in a handler");
  };
  watched.Camera.PlayVideoStream();
  EXPECT_TRUE(watched.WaitForFrames(3));
  // One report from the recording and one from the handler: the failed recording must not be
  // reported again with each frame.
  EXPECT_EQ(reported, 2);
}

// The camera is destroyed at the end of each round while its play is still running, from at once
// in round 0 to after eleven recorders in round 11.
TEST(Mjpeg, IsDestroyedAtAnyMomentWhileRecordersComeAndGo) {
  const TScriptedServer streaming(ServeNumberedFrames);
  const TScriptedServer silent([](TConnection& client) { client.WaitForClose(); });
  for (int round = 0; round < 12; ++round) {
    // Rounds 3, 7 and 11 use a server that never answers, so the camera is also destroyed while it
    // waits for a reply.
    TWatchedCamera watched((round % 4 == 3 ? silent : streaming).URL());
    watched.Camera.SetLatency(round % 2 * 200);
    watched.Camera.OnProgress = [](TObject*, int) {};
    watched.Camera.OnEndVideoStream = [](TObject*, int) {
      FAIL() << "an event during destruction";
    };
    watched.Camera.PlayVideoStream();
    for (int i = 0; i < round; ++i) {
      const auto recorder = std::make_unique<TSpyConsumer>();
      watched.Camera.RegisterCamRecorder(recorder.get());
      PumpFor(15);  // a moment of frames on their way while it comes and goes
      // The camera was given a bare pointer, so the recorder must be unregistered before it is
      // destroyed at the end of this pass.
      watched.Camera.UnRegisterCamRecorder(recorder.get());
    }
  }
}

TEST(Mjpeg, AHandlerMayChangeTheSource) {
  const TScriptedServer server(ServeNumberedFrames);
  TWatchedCamera watched(server.URL());
  TZVCamera& camera = watched.Camera;
  // Changing the source from inside an event must end the play with success and without a
  // deadlock.
  camera.OnProgress = [&](TObject*, int) { camera.SetDeviceType(zvdtUserData); };
  camera.PlayVideoStream();
  EXPECT_EQ(watched.WaitForEnd(), 0);

  // The source is still the one set by the progress handler, so this handler really changes it,
  // this time while the play is starting.
  camera.OnStartVideoStream = [&](TObject*) { camera.SetDeviceType(zvdtHTTP); };
  camera.PlayVideoStream();
  EXPECT_EQ(watched.WaitForEnd(), 0);
  EXPECT_FALSE(camera.IsVideoPlaying());
}

}  // namespace
}  // namespace vidpack::test
