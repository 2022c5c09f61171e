#include <gtest/gtest.h>

#include "platform/TextureShareClient.h"
#include "platform/TextureShareServer.h"

namespace
{
juce::Image twoRowImage()
{
    juce::Image image (juce::Image::ARGB, 2, 2, true);
    image.setPixelAt (0, 0, juce::Colours::red);
    image.setPixelAt (1, 0, juce::Colours::lime);
    image.setPixelAt (0, 1, juce::Colours::blue);
    image.setPixelAt (1, 1, juce::Colours::white);
    return image;
}

std::unique_ptr<TextureShareClient> connect (const juce::String& app, const juce::String& name)
{
    for (auto& description : TextureShareDirectory::shared().servers())
        if (description.appName == app && description.serverName == name)
            return TextureShareClient::create (description);
    return {};
}
}

TEST (TextureShare, ServersAreListedUntilStopped)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    ASSERT_NE (server, nullptr);
    auto servers = TextureShareDirectory::shared().servers();
    ASSERT_EQ (servers.size(), 1u);
    EXPECT_EQ (servers[0].appName, "Arena");
    EXPECT_EQ (servers[0].serverName, "Composition");

    auto defaultApp = TextureShareServer::create ("Preview");
    EXPECT_EQ (TextureShareDirectory::shared().servers()[1].appName, "Quillmere");

    auto client = connect ("Arena", "Composition");
    ASSERT_NE (client, nullptr);
    EXPECT_TRUE (client->isValid());

    server->stop();
    EXPECT_FALSE (client->isValid());
    EXPECT_EQ (TextureShareDirectory::shared().servers().size(), 1u);
    EXPECT_EQ (TextureShareClient::create (servers[0]), nullptr);
}

TEST (TextureShare, ClientSeesNewestFrameUpright)
{
    auto server = TextureShareServer::create ("Composition", "Arena");
    auto client = connect ("Arena", "Composition");
    ASSERT_NE (client, nullptr);
    EXPECT_EQ (client->latestFrame(), nullptr);
    // Without a current OpenGL context no texture can be made.
    EXPECT_EQ (client->newFrameImage(), nullptr);

    server->publishImage (twoRowImage());
    auto frame = client->latestFrame();
    ASSERT_NE (frame, nullptr);
    EXPECT_EQ (frame->width, 2);
    // Stored bottom row first: the first pixel is the image's bottom-left.
    EXPECT_EQ (juce::Colour (frame->pixels[0], frame->pixels[1], frame->pixels[2], frame->pixels[3]),
               juce::Colours::blue);

    auto image = frame->toImage();
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::white);

    server->publishImage (juce::Image (juce::Image::ARGB, 3, 1, true));
    EXPECT_EQ (client->latestFrame()->width, 3);
    EXPECT_GT (client->latestFrame()->serial, frame->serial);
}

TEST (TextureShare, CreationFailsAsOftenAsAsked)
{
    auto& directory = TextureShareDirectory::shared();
    directory.failNextServerCreations (2);
    EXPECT_EQ (TextureShareServer::create ("Preview"), nullptr);
    EXPECT_EQ (TextureShareServer::create ("Preview"), nullptr);
    EXPECT_TRUE (directory.servers().empty());
    auto server = TextureShareServer::create ("Preview");
    ASSERT_NE (server, nullptr);

    directory.failNextClientCreations (1);
    EXPECT_EQ (connect ("Quillmere", "Preview"), nullptr);
    EXPECT_NE (connect ("Quillmere", "Preview"), nullptr);
}
