// Tests of linked picture files: what counts as a picture, and that links to
// secrets, devices, FIFOs, kernel files and huge files never yield bytes.
#include "sources/vcard/linked_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace {

TEST(LinkedPicture, OnlyRegularPictureFilesUpToTheLimitCount) {
  test::ScopedTempDir dir;
  const std::string jpeg = "\xFF\xD8\xFF\xE0 a small picture";
  const std::vector<std::pair<std::string, bool>> files = {
      {jpeg, true},
      {"\x89PNG\r\n\x1A\n....", true},
      {"GIF89a....", true},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), true},
      {std::string("\0\0\0\x18" "ftypheic\0\0\0\0", 16), true},
      {std::string("\0\0\0\x18" "ftypmif1\0\0\0\0", 16), true},
      {std::string("BM\x36\0\0\0", 6), true},
      {std::string("II*\0\x08\0\0\0", 8), true},
      {std::string("MM\0*\0\0\0\x08", 8), true},
      {"-----BEGIN OPENSSH PRIVATE KEY-----\n", false},
      {"root:$y$j9T$:19000:0:99999:7:::\n", false},
      {std::string("\0\0\0\x18" "ftypisom", 12), false},
      {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), false},
      {"\xFF\xD8", false},
      {"", false},
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string path = dir / ("file" + std::to_string(i));
    test::writeFile(path, files[i].first);
    EXPECT_EQ(isLinkedPicture(path), files[i].second) << testing::PrintToString(files[i].first);
    EXPECT_EQ(readLinkedPicture(path), files[i].second ? std::optional(files[i].first) : std::nullopt)
        << testing::PrintToString(files[i].first);
  }
}

TEST(LinkedPicture, LinksToAnythingButARegularFileYieldNothing) {
  test::ScopedTempDir dir;
  test::writeFile(dir / "face.jpg", "\xFF\xD8\xFF\xE0");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir / "folder.jpg").c_str(), 0700), 0);
  // Sparse files: one at the limit, one past it, one of 8 GB; all start as a JPEG.
  const std::vector<std::pair<std::string, off_t>> sizes = {
      {"limit.jpg", off_t{20} << 20}, {"over.jpg", (off_t{20} << 20) + 1}, {"huge.jpg", off_t{8} << 30}};
  for (const auto& [name, size] : sizes) {
    test::writeFile(dir / name, "\xFF\xD8\xFF\xE0");
    ASSERT_EQ(truncate((dir / name).c_str(), size), 0) << name;
  }
  const std::vector<std::pair<std::string, std::string>> links = {
      {"to-face", dir / "face.jpg"}, {"to-fifo", dir / "fifo"}, {"to-zero", "/dev/zero"},
      {"to-environ", "/proc/self/environ"}, {"dangling", dir / "gone.jpg"}};
  for (const auto& [name, target] : links) ASSERT_EQ(symlink(target.c_str(), (dir / name).c_str()), 0) << name;
  const std::vector<std::pair<std::string, bool>> cases = {
      {dir / "face.jpg", true},      {dir / "to-face", true},  {dir / "limit.jpg", true},
      {dir / "over.jpg", false},     {dir / "huge.jpg", false}, {dir / "fifo", false},
      {dir / "to-fifo", false},      {dir / "folder.jpg", false}, {dir / "to-zero", false},
      {"/dev/zero", false},          {"/dev/null", false},     {dir / "to-environ", false},
      {"/proc/self/cmdline", false}, {dir / "dangling", false}, {"", false},
      {std::string(dir / "face.jpg") + std::string(1, '\0') + ".txt", false}};
  for (const auto& [path, counts] : cases) {
    EXPECT_EQ(isLinkedPicture(path), counts) << path;
    const std::optional<std::string> bytes = readLinkedPicture(path);
    EXPECT_EQ(bytes.has_value(), counts) << path;
    if (bytes && path.ends_with("limit.jpg")) {
      EXPECT_EQ(bytes->size(), size_t{20} << 20);
    }
  }
}

}  // namespace
