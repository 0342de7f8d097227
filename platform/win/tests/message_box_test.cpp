/*
 * Checks that MessageBox takes its answer from the installed presenter, and without one prints the
 * box and gives a default answer. The presenter is shared by the whole process, so each test keeps
 * the one it replaced and puts it back.
 */
#include "platform/win/message_box.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MessageBox, APresenterSeesEachBoxAndGivesTheAnswer) {
    std::vector<win::MessageBoxRequest> seen;
    auto previous = win::SetMessageBoxPresenter([&](const win::MessageBoxRequest& r) {
        seen.push_back(r);
        return win::IDNO;
    });
    EXPECT_EQ(win::MessageBox(nullptr, "text", "caption", win::MB_YESNO | win::MB_ICONQUESTION),
              win::IDNO);
    // The answer is passed on as given, even IDNO for a box with just an OK button. Null text
    // reaches the presenter as an empty string.
    EXPECT_EQ(win::MessageBox(nullptr, nullptr, nullptr, win::MB_OK), win::IDNO);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "text");
    EXPECT_EQ(seen[0].caption, "caption");
    EXPECT_EQ(seen[0].style, static_cast<UINT>(win::MB_YESNO | win::MB_ICONQUESTION));
    EXPECT_EQ(seen[1].text, "");
    // Putting the previous presenter back hands out the one installed here.
    auto mine = win::SetMessageBoxPresenter(previous);
    ASSERT_TRUE(mine);
}

TEST(MessageBox, WithoutAPresenterTheBoxGoesToStandardErrorWithItsDefaultAnswer) {
    auto previous = win::SetMessageBoxPresenter({});
    struct Case {
        UINT style;
        int answer;
    } cases[] = {{win::MB_OK, win::IDOK},
                 {win::MB_OKCANCEL, win::IDOK},
                 {win::MB_YESNO, win::IDYES},
                 {win::MB_YESNOCANCEL | win::MB_ICONWARNING, win::IDYES}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(win::MessageBox(nullptr, "line one\nline two", "QUILL", c.style), c.answer);
        // The line break inside the text is kept and one is added at the end.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[QUILL] line one\nline two\n");
    }
    win::SetMessageBoxPresenter(previous);
}

}  // namespace
