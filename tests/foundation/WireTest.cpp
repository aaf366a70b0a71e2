/*
 * Checks the wire format byte by byte, and feeds the loaders data that a peer could send damaged
 * or hostile. Python, md5sum and fixed hex texts serve as references, so an error shared by the
 * writer and the reader would still show. Refused input must give false, and several tests also
 * check that the stream is left as it was.
 */
#include <gtest/gtest.h>
#include <vidpack/foundation/MZVWire.h>
#include <vidpack/foundation/Mzvmd5.h>
#include <vidpack/platform/Text.h>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace vidpack::test {
namespace {

// The expression is pasted into a Python call and must yield bytes; they go out through the binary
// buffer, so no newline or text conversion touches them.
TMemoryStream FromPython(const std::string& expression) {
  return TMemoryStream(
      AsBytes(RunPython("import struct, sys, zlib; sys.stdout.buffer.write(" + expression + ")")));
}

TEST(Wire, TheMediaHeaderHasItsExactBytes) {
  const TGUID to = StringToGUIDA("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  const TZVInfo info = {.MediaIndex = 1, .AudioInfo = {44100, zvbps16, 2}};
  TBytes buffer(8192);
  // Numbers are little-endian, and so are the first three fields of the GUID: 00112233 goes out as
  // 33221100, 1000 as e803 and 44100 as 44ac. The fields add up to the 40 bytes that
  // GetLengthHeader gives.
  const int end = FillHeader(
      buffer, {.DataType = kDataAudio, .PartIndex = 7, .Length = 1000, .GUIDTo = to}, info);
  EXPECT_EQ(ToHex(AsText(buffer).substr(0, end)),
            "6d644244"
            "0202"
            "33221100554477668899aabbccddeeff"
            "0100"
            "0700"
            "e803000000000000"
            "44ac00000102");
  EXPECT_EQ(GetLengthHeader(kDataAudio, info, true, {}, {.Main = {to}}), 40);

  // Without GUIDs the indexes follow the type bytes directly. The length sent is 0x2000, or 8192,
  // and not the 100000 of the whole.
  FillHeader(buffer, {.DataType = kDataUser,
                      .Compression = zvtcParts,
                      .Length = 100000,
                      .GUIDTo = to,
                      .UseGUIDs = false,
                      .Protocol = zvpUDP});
  EXPECT_EQ(ToHex(AsText(buffer).substr(4, 14)),
            "0410"
            "00000000"
            "0020000000000000");
}

TEST(Wire, APeersFileNameCannotLeaveItsFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"файл.txt", "файл.txt"}, {"../../x", "x"}, {R"(c:\\a\\..)", ""}, {R"(a\0b)", ""}};
  for (const auto& [sent, expected] : cases) {
    // Builds the record by hand: one byte for the name's length in bytes, the UTF-16 name, 16 zero
    // bytes and two 64-bit numbers. Python also decodes the escapes in the cases, so \0 becomes a
    // real zero character.
    TMemoryStream stream =
        FromPython("(lambda n: bytes([len(n)]) + n + struct.pack('<16xqq', 5, 9))('" + sent +
                   "'.encode('utf-16le'))");
    TZVFileInfo info;
    int64_t length = 0;
    ASSERT_TRUE(LoadFileInfo(info, stream, length));
    EXPECT_EQ(info.FileName, expected);
    EXPECT_EQ(info.TotalFileSize, 9);
    EXPECT_EQ(length, stream.Size());

    // One byte short, the record is refused and the position goes back to its start, so a caller
    // can try again when more has arrived.
    stream.SetSize(stream.Size() - 1);
    stream.SetPosition(0);
    EXPECT_FALSE(LoadFileInfo(info, stream, length));
    EXPECT_EQ(stream.Position(), 0);
  }
}

TEST(Wire, ALongNameIsCutAtAWholeCharacter) {
  TBytes buffer(400);
  // The length byte holds at most 255, so 130 letters are cut to 127, or 254 bytes. The emoji
  // takes two UTF-16 units, the 127th and 128th; cutting between them would leave half a
  // character, so the name stops at 252. The folder is not sent.
  for (const auto& [name, size] :
       {std::pair(std::string(130, 'a'), 254), {std::string(126, 'a') + "😀", 252}}) {
    const TZVFileInfo info = {"/some/folder/" + name};
    EXPECT_EQ(FillFileToBuffer(buffer, info, 0), GetLengthFileHeader(info));
    EXPECT_EQ(buffer[0], size);
  }
}

TEST(Wire, AudioThatCannotBePlayedIsRefused) {
  // In turn: no sample rate, a negative one, an unknown sample size and no channels.
  for (const char* fields : {"0, 1, 1", "-8000, 1, 1", "8000, 2, 1", "8000, 1, 0"}) {
    TMemoryStream stream = FromPython(std::string("struct.pack('<iBB', ") + fields + ")");
    TZVInfo info;
    int64_t length = 0;
    EXPECT_FALSE(LoadAudioInfo(info, stream, length)) << fields;
  }
}

TEST(Wire, ZlibBlocksAgreeWithPythonAndAreBounded) {
  const int64_t blockSize = FromPython("zlib.compress(b'middle')").Size();
  TMemoryStream stream = FromPython("b'<<' + b'drop' + zlib.compress(b'middle') + b'>>'");
  int64_t outSize = 0;
  stream.SetPosition(2);
  // Only two bytes follow the block, so three more than its size runs past the end. One byte less
  // than its size cuts it short. Both refusals must leave the position at 2 for the next call.
  EXPECT_FALSE(UnPackStream(stream, blockSize + 3, 4, outSize, 100));
  EXPECT_FALSE(UnPackStream(stream, blockSize - 1, 4, outSize, 100));
  // The limit of 6 is exactly the length of the unpacked text, so reaching it is allowed. The four
  // bytes before the block are removed with it, and the position ends behind the text, at 2 + 6.
  ASSERT_TRUE(UnPackStream(stream, blockSize, 4, outSize, 6));
  EXPECT_EQ(AsText(stream.Memory()), "<<middle>>");
  EXPECT_EQ(stream.Position(), 8);

  PackStream(stream);
  EXPECT_EQ(
      AsText(FromPython("zlib.decompress(bytes.fromhex('" + ToHex(AsText(stream.Memory())) + "'))")
                 .Memory()),
      "<<middle>>");

  // A small block that unpacks to 100 million bytes. It must be refused at the limit with the
  // stream unchanged.
  TMemoryStream bomb = FromPython("zlib.compress(bytes(100_000_000), 1)");
  const TBytes before = bomb.Memory();
  EXPECT_FALSE(UnPackStream(bomb, bomb.Size(), 0, outSize, 999'999));
  EXPECT_EQ(bomb.Memory(), before);
}

TEST(Wire, MarkersAreFoundAtEveryPlace) {
  // The marker is four bytes long, so from 8189 to 8191 it lies across offset 8192, where a search
  // by blocks could lose it. 19996 is the last place where it fits.
  for (const int at : {0, 8188, 8189, 8190, 8191, 8192, 19996}) {
    TMemoryStream stream(TBytes(20000));
    stream.SetPosition(at);
    stream.WriteBuffer(HEADER_MARKER_UDP);
    TZVProtocol protocol = zvpTCP;
    EXPECT_EQ(SearchMarkerProtocol(0, stream, protocol), at);
    EXPECT_EQ(protocol, zvpUDP);
    EXPECT_EQ(stream.Position(), at + 4);
    EXPECT_EQ(SearchMarkerSingle(at + 1, stream, HEADER_MARKER_UDP), -1);
    // The fast search does not report a marker that ends the stream.
    EXPECT_EQ(SearchMarkerFast(0, stream, HEADER_MARKER_UDP), at != 19996);
  }
}

TEST(Wire, AWebServerUnderstandsTheTunnelHead) {
  // The head is read by a separate parser, so it is judged by how it is understood and not by its
  // exact text.
  const std::string parsed = RunPythonFile("tests/support/parse_http_request.py",
                                           {CreateHeader("a:1", "a", "body", "POST")});
  EXPECT_EQ(parsed, "POST http://a:1 9 4 b'body'\n");
}

TEST(Wire, DigestsMatchTheirReferences) {
  EXPECT_EQ(Crc32(AsBytes("123456789")), 0xCBF43926);
  const TTempDir folder;
  // 10001 is no multiple of MD5's 64-byte block, so the last block is a partial one.
  WriteFile(folder.File("f"), std::string(10001, 'x'));
  // md5sum prints 32 hex digits before the file name. MD5Print matches its lower case, while
  // MD5DigestToStr writes capitals.
  EXPECT_EQ(MD5Print(MD5File(folder.File("f"))),
            RunCommand({"md5sum", folder.File("f")}).substr(0, 32));
  EXPECT_EQ(MD5DigestToStr(MD5String("")), "D41D8CD98F00B204E9800998ECF8427E");
}

}  // namespace
}  // namespace vidpack::test
