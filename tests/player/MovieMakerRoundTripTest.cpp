// Movies made by led-matrix-movie, played by the player to the recording
// card: the card gets exactly the columns of the frames that were made,
// rows 0 to 4 as bits 0 to 4, and nothing of rows 5 to 7.
#include <QImage>

#include <functional>

#include "PlaybackFixture.h"
#include "moviemaker/TextFrames.h"
#include "support/RunProgram.h"

namespace {

class MovieMakerRoundTripTest : public testsupport::PlaybackFixture {};

// A picture of 18 x 8 pixels, lit where `lit`; it maps pixel for pixel.
bool Lit(int x, int y) { return (x + 2 * y) % 5 == 0 || y == 6; }

TEST_F(MovieMakerRoundTripTest, ThePlayerSendsTheMadeFramesColumns) {
    QImage picture(18, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 18; ++x) picture.setPixel(x, y, Lit(x, y) ? qRgb(255, 255, 255) : 0);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("p.png"))));
    std::vector<int> pictureWords;
    for (int x = 0; x < 18; ++x) {
        int word = 0;
        for (int y = 0; y < 5; ++y) word |= Lit(x, y) << y;
        pictureWords.push_back(word);
    }
    // The scroller's frames, as the font and the scroll make them.
    const std::string text = "Hi \xC3\x84 20\xC2\xB0";
    std::vector<int> textWords;
    for (const auto& frame : moviemaker::ScrollFrames(moviemaker::TextColumns(text), 1, 2))
        for (const auto column : frame.columns) textWords.push_back(column);
    ASSERT_EQ(textWords.size(), 18u * (22 + 7 + 18));  // H, i, blank, Ä, blank, 2, 0, ° and the gaps, then 18 to leave

    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<int> words;
    };
    const Row rows[] = {
        {"a scroller", {"text", text, "--step-ms", "1", "--hold-ms", "2"}, textWords},
        {"a picture in eight rows", {"image", "p.png", "--rows", "8", "--duration-ms", "1"}, pictureWords},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = row.arguments;
        arguments.insert(arguments.end(), {"-o", "made.xml", "--force"});
        const auto made = testsupport::RunProgram(MOVIE_TOOL, folder.Path(), arguments);
        ASSERT_EQ(made.code, 0) << made.err;

        StartLoaded({{"made", "made.xml", "0"}}, {});
        form->Button3->click();  // "Connect", as a user does before playing
        ASSERT_EQ(form->Label1->text(), "Card 0 connected");
        form->Button1->click();  // "Auslesen" from frame 0

        EXPECT_EQ(card.ColumnWords(), row.words);
        EXPECT_EQ(card.Columns(), static_cast<int>(row.words.size()));
        EXPECT_TRUE(reports.shown.empty()) << reports.Texts().join('|').toStdString();
    }
}

}  // namespace
