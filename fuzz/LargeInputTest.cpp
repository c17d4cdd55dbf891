// Inputs too large for the fuzzer: 100,000-deep nesting and 50 MB files must
// open or fail with the component's own error, never overflow the stack or
// crash. The files are generated into a temporary folder for each case.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "documents/movie.h"
#include "runtime/Exceptions.h"
#include "support/TempFolder.h"

namespace {

constexpr int kDepth = 100'000;
constexpr std::uintmax_t kLargeBytes = 50u << 20;

// A frame of eight equal rows; its size is known, so the frame count of a
// 50 MB movie is too.
const std::string kRow = "010011000111000011";
std::string FrameText() {
    std::string frame = "<frame duration=\"50\">\n";
    for (int k = 0; k < 8; ++k) frame += "<row>" + kRow + "</row>\n";
    return frame + "</frame>\n";
}
const int kLargeFrames = static_cast<int>(kLargeBytes / FrameText().size()) + 1;

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

void WriteNestedInBlm(std::ofstream& out) {
    out << "<blm>" << Repeat("<x>", kDepth) << Repeat("</x>", kDepth) << "</blm>";
}

void WriteNestedFrames(std::ofstream& out) {
    out << "<blm>" << Repeat("<frame duration=\"1\">", kDepth) << Repeat("</frame>", kDepth) << "</blm>";
}

void WriteNestingNeverClosed(std::ofstream& out) { out << "<blm>" << Repeat("<x>", kDepth); }

void WriteFrames(std::ofstream& out) {
    const std::string frame = FrameText();
    for (int n = 0; n < kLargeFrames; ++n) out << frame;
}

void WriteLargeMovie(std::ofstream& out) {
    out << "<blm width=\"18\" height=\"8\" bits=\"1\">\n";
    WriteFrames(out);
    out << "</blm>\n";
}

void WriteLargeMovieCutShort(std::ofstream& out) {
    out << "<blm width=\"18\" height=\"8\" bits=\"1\">\n";
    WriteFrames(out);
}

void WriteOneLargeRow(std::ofstream& out) {
    out << "<blm><frame duration=\"1\"><row>" << std::string(kLargeBytes, '1') << "</row></frame></blm>";
}

struct LargeCase {
    const char* name;
    std::function<void(std::ofstream&)> write;
    std::uintmax_t minimumBytes;
    // Reads made on the opened movie; empty when the open must fail with
    // EDOMParseError.
    std::function<void(movie::IXMLBlmType&)> check;
};

void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.name; }

class LargeInput : public testing::TestWithParam<LargeCase> {
protected:
    testsupport::TempFolder folder_;
};

TEST_P(LargeInput, OpensOrFailsCleanly) {
    const LargeCase& c = GetParam();
    const std::string file = folder_.File("input.xml");
    {
        std::ofstream out(file, std::ios::binary);
        c.write(out);
        ASSERT_TRUE(out.good());
    }
    ASSERT_GE(std::filesystem::file_size(file), c.minimumBytes);

    xml::TXMLDocument document;
    if (!c.check) {
        EXPECT_THROW(document.LoadFile(file), runtime::EDOMParseError);
        EXPECT_FALSE(document.Active());
        return;
    }
    document.LoadFile(file);
    const auto Movie = movie::GetBlm(document);
    c.check(*Movie);
}

const LargeCase kCases[] = {
    // Deep nesting, where a recursive parser or walk would run out of stack
    {"NestedElementsInBlm", WriteNestedInBlm, 0,
     [](movie::IXMLBlmType& m) {
         EXPECT_EQ(m.Get_Frame()->GetCount(), 0);
         EXPECT_EQ(m.Get_Header()->Get_Title(), "");
     }},
    {"NestedFrames", WriteNestedFrames, 0,
     [](movie::IXMLBlmType& m) {
         ASSERT_EQ(m.Get_Frame()->GetCount(), 1);
         EXPECT_EQ(m.Get_Frame()->Get_Item(0)->Get_Duration(), 1);
         EXPECT_THROW(m.Get_Frame()->Get_Item(0)->Get_Row(0), runtime::EListError);
     }},
    {"NestingNeverClosed", WriteNestingNeverClosed, 0, nullptr},
    // 50 MB files, where whole-file buffers and the frame index get large
    {"LargeMovie", WriteLargeMovie, kLargeBytes,
     [](movie::IXMLBlmType& m) {
         ASSERT_EQ(m.Get_Frame()->GetCount(), kLargeFrames);
         EXPECT_EQ(m.Get_Frame()->Get_Item(kLargeFrames - 1)->Get_Row(7), kRow);
         EXPECT_EQ(m.Get_Frame()->Get_Item(kLargeFrames - 1)->Get_Duration(), 50);
         EXPECT_EQ(m.Get_Width(), 18);
     }},
    {"LargeMovieCutShort", WriteLargeMovieCutShort, kLargeBytes, nullptr},
    {"OneLargeRow", WriteOneLargeRow, kLargeBytes,
     [](movie::IXMLBlmType& m) {
         ASSERT_EQ(m.Get_Frame()->GetCount(), 1);
         EXPECT_EQ(m.Get_Frame()->Get_Item(0)->Get_Row(0), std::string(kLargeBytes, '1'));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, LargeInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LargeCase>& info) { return info.param.name; });

}  // namespace
