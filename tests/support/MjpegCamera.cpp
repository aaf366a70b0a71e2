/*
 * Plays the camera's side of MJPEG over HTTP: one reply head, then a JPEG for each part, whose
 * grey level tells a test which frame arrived.
 */
#include "tests/support/MjpegCamera.h"

#include <vidpack/imaging/MZVImg.h>

namespace vidpack::test {

std::string NumberedJpeg(int number, int width, int height) {
  TZVMBitmap picture(width, height);
  picture.FillData(static_cast<uint8_t>(number));
  TMemoryStream jpeg;
  TZVImageWrapper().SaveToStream(jpeg, picture, 100);
  return std::string(AsText(jpeg.Memory()));
}

// The picture is grey, so the low byte of the last pixel is enough to tell the number.
int NumberOf(const TZVMBitmap& frame) { return static_cast<int>(frame.Data().back() & 0xFF); }

std::string BeginMjpegReply(TConnection& client) {
  std::string request = client.ReadHead();
  client.Send("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n");
  return request;
}

bool SendMjpegPart(TConnection& client, std::string_view jpeg) {
  return client.Send("--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                     std::to_string(jpeg.size()) + "\r\n\r\n" + std::string(jpeg) + "\r\n");
}

void StreamNumberedFrames(TConnection& client, int first, int count) {
  auto due = std::chrono::steady_clock::now();
  // Numbers wrap to fit a byte: with first = 250, the eleventh frame is 260 % 256 = 4.
  for (int sent = 0; sent < count && SendMjpegPart(client, NumberedJpeg((first + sent) % 256));
       ++sent) {
    // The deadline advances by a fixed step, so time spent encoding does not add up to drift.
    std::this_thread::sleep_until(due += std::chrono::milliseconds(40));
  }
}

void ServeNumberedFrames(TConnection& client) {
  if (!BeginMjpegReply(client).empty()) StreamNumberedFrames(client);
}

}  // namespace vidpack::test
