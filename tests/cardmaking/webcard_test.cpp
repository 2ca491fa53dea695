// The web card's page: finding the card in it, and a card written into a page.
#include "card/cardreader.h"
#include "card/playermark.h"
#include "cardmaking/cardmaker.h"
#include "cardmaking/webcard.h"
#include "scratchdir.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Mark() {
    const PlayerNote note;
    return base64Encode(reinterpret_cast<const uint8_t*>(&note), sizeof note);
}

std::string Page(const std::string& card) {
    return "<!doctype html><html><body>" + std::string(kWebCardOpening) + card +
           std::string(kWebCardClosing) + "<script>run()</script></body></html>";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(WebCard, OnlyAPageWhoseCardStartsWithTheMarkIsAPlayer) {
    struct Case {
        std::string page;
        bool player;
    };
    const std::string mark = Mark();
    const Case cases[] = {
        {Page(mark), true},
        {Page(" " + mark + "\n"), true},
        {"<!doctype html><html></html>", false},
        {"<!doctype html>" + std::string(kWebCardOpening) + mark, false},
        {Page("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), false},
        {Page(mark.substr(0, 16)), false},
        {Page("not base64!"), false},
    };
    for (const Case& c : cases) {
        const WebPage page = readWebPage(c.page);
        EXPECT_EQ(!page.refusal, c.player) << c.page;
        if (c.player)
            EXPECT_EQ(c.page.substr(page.cardStart, page.cardEnd - page.cardStart).find_first_not_of(" \n"),
                      c.page.find(mark) - page.cardStart);
    }
}

TEST(WebCard, TheWrittenPageCarriesTheCardTheCardReaderReads) {
    ScratchDir dir;
    const std::string player = dir.path("tilvaro-web.html");
    const std::string template_ = Page(Mark());
    std::ofstream(player, std::ios::binary) << template_;
    // A tune the writer accepts: a standard MIDI file with one note.
    const std::string tunePath = dir.path("tune.mid");
    const char midi[] = "MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x0C"
                        "\0\x90\x3C\x40\x60\x80\x3C\x40\0\xFF\x2F\0";
    std::ofstream(tunePath, std::ios::binary).write(midi, sizeof midi - 1);

    CardRequest request;
    request.sender = "Ann && Co";
    request.tunePath = tunePath;
    request.playerPath = player;
    request.platform = CardPlatform::Web;
    request.outputPath = dir.path("card");
    const CardOutcome outcome = makeCard(request);
    ASSERT_FALSE(outcome.refusal) << *outcome.refusal;

    const std::string written = ReadAll(dir.path("card.html"));
    const WebPage page = readWebPage(written);
    ASSERT_FALSE(page.refusal) << *page.refusal;
    EXPECT_EQ(written.substr(0, page.cardStart),
              template_.substr(0, template_.find(kWebCardOpening)) + std::string(kWebCardOpening));
    EXPECT_EQ(written.substr(page.cardEnd), template_.substr(readWebPage(template_).cardEnd));

    const std::string cardPath = dir.path("card.bytes");
    std::ofstream(cardPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(page.card.data()),
               static_cast<std::streamsize>(page.card.size()));
    CardReader reader;
    ASSERT_TRUE(reader.open(cardPath));
    const auto trailer = reader.readTrailer();
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->Sender, "Ann && Co");
    const PayloadRead tune = reader.readTune(*trailer);
    EXPECT_EQ(std::string(tune.bytes.begin(), tune.bytes.end()), std::string(midi, sizeof midi - 1));
    EXPECT_EQ(page.card.size(), sizeof(PlayerNote) + sizeof midi - 1 + kCardTrailerSize);
}
