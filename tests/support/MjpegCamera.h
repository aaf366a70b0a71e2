// An IP camera that streams MJPEG over HTTP, in as many wrong ways as a test asks for.
#pragma once

#include <vidpack/foundation/MZVBitmap.h>

#include "tests/support/Network.h"

namespace vidpack::test {

// A grey JPEG whose brightness is its number, from 0 to 255.
std::string NumberedJpeg(int number, int width = 64, int height = 48);
int NumberOf(const TZVMBitmap& frame);

// Reads a request and answers with the head of an endless multipart reply. Gives the request.
std::string BeginMjpegReply(TConnection& client);
bool SendMjpegPart(TConnection& client, std::string_view jpeg);

// Sends NumberedJpeg(first) and on, 25 a second, until `count` are sent or the client goes.
void StreamNumberedFrames(TConnection& client, int first = 0, int count = INT32_MAX);
// A whole script for TScriptedServer.
void ServeNumberedFrames(TConnection& client);

}  // namespace vidpack::test
