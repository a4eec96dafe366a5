// The lobby's chat list: "sender : text" lines that follow the newest line
// only while the view shows the end.

#include "engine/application.h"
#include "windows/chatlistbox.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class ChatList : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = new ChatListBox;
        list->setGeometry(0, 0, 2000, 400); // five lines of 80 shown
    }
    void TearDown() override { delete list; }
    bool atEnd() const { return list->contentsY() + list->visibleHeight() >= list->contentsHeight(); }

    std::unique_ptr<GApplication> app = std::make_unique<GApplication>();
    ChatListBox *list = nullptr;
};

TEST_F(ChatList, LinesNameTheirSender)
{
    list->addMessage(QStringLiteral("Ivan"), QStringLiteral("ready?"), GColor(1, 0, 0, 1));
    ASSERT_EQ(list->count(), 1);
    auto *item = static_cast<ChatListBoxItem *>(list->firstItem());
    EXPECT_EQ(item->text(), QStringLiteral("Ivan : ready?"));
    EXPECT_EQ(item->sender(), QStringLiteral("Ivan"));
    EXPECT_EQ(item->message(), QStringLiteral("ready?"));
    EXPECT_FLOAT_EQ(item->colour().r, 1.0f);
}

TEST_F(ChatList, FollowsNewLinesOnlyFromTheEnd)
{
    for (int i = 0; i < 20; ++i) {
        list->addMessage(QStringLiteral("p"), QStringLiteral("line %1").arg(i), GColor(1, 1, 1, 1));
        EXPECT_TRUE(atEnd()) << i;
    }
    EXPECT_GT(list->contentsY(), 0);
    // Scrolled back to read: new lines do not pull the view away.
    list->scrollTo(0, 0);
    list->addMessage(QStringLiteral("p"), QStringLiteral("late"), GColor(1, 1, 1, 1));
    EXPECT_EQ(list->contentsY(), 0);
    EXPECT_EQ(list->count(), 21);
}

} // namespace
