// Movies made by led-matrix-movie, played by the player to the recording
// card: the card gets exactly the columns of the frames that were made,
// rows 0 to 4 as bits 0 to 4.
#include <QImage>

#include "PlaybackFixture.h"
#include "support/MovieFile.h"
#include "support/RunProgram.h"

namespace {

class MovieMakerRoundTripTest : public testsupport::PlaybackFixture {};

// The column words of a movie's frames, as the card must receive them.
std::vector<int> WordsOf(const testsupport::MovieFile& movie) {
    std::vector<int> words;
    for (const auto& frame : movie.frames)
        for (std::size_t c = 0; c < 18; ++c) {
            int word = 0;
            for (int r = 0; r < 5; ++r) word |= (frame.rows[r][c] == '1') << r;
            words.push_back(word);
        }
    return words;
}

TEST_F(MovieMakerRoundTripTest, ThePlayerSendsTheMadeFramesColumns) {
    // A picture lit in rows the card drives and in rows it does not.
    QImage picture(36, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 36; ++x) picture.setPixel(x, y, (x / 4 + y / 2) % 3 == 0 ? qRgb(255, 255, 255) : 0);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("p.png"))));
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int frames;
    };
    const Row rows[] = {
        // H, i, blank, Ä, blank, 2, 0, °: 22 columns and 7 between them, and 18 to cross the matrix.
        {"a scroller", {"text", "Hi \xC3\x84 20\xC2\xB0", "--step-ms", "1", "--hold-ms", "2"}, 22 + 7 + 18},
        {"a picture in eight rows", {"image", "p.png", "--rows", "8", "--duration-ms", "1"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = row.arguments;
        arguments.insert(arguments.end(), {"-o", "made.xml", "--force"});
        const auto made = testsupport::RunProgram(MOVIE_TOOL, folder.Path(), arguments);
        ASSERT_EQ(made.code, 0) << made.err;
        const testsupport::MovieFile movie = testsupport::ReadMovieFile(folder.File("made.xml"));
        ASSERT_EQ(movie.frameCount, row.frames);
        const std::vector<int> words = WordsOf(movie);

        StartLoaded({{"made", "made.xml", "0"}}, {});
        card.openAnswer = 0;
        form->Button3->click();  // "Connect": a card that is not open drops what it is sent
        ASSERT_EQ(form->Label1->text(), "Card 0 connected");
        form->Button1->click();  // "Auslesen" from frame 0

        EXPECT_EQ(card.ColumnWords(), words);
        EXPECT_EQ(card.Columns(), 18 * row.frames);
        EXPECT_TRUE(reports.shown.empty()) << reports.Texts().join('|').toStdString();
    }
}

}  // namespace
