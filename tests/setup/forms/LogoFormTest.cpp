// The splash form's fade: from white, every colour channel raised to the frame's level, down to
// the picture itself.
#include <algorithm>
#include <cstdlib>

#include <QWidget>
#include <gtest/gtest.h>

#include "setup/LogoForm.h"

namespace {

TEST(LogoFormTest, TheFadeRaisesEveryColourChannelToTheFramesLevel)
{
    TfrmLogoForm form(nullptr);
    form.Image1->Picture.LoadFromResourceName("SetupLogo");
    const TBitmap picture = form.Image1->Picture.Bitmap();
    form.Show();
    EXPECT_EQ(form.ClientWidth, 73);   // the form takes the picture's size
    EXPECT_EQ(form.ClientHeight, 58);
    EXPECT_TRUE(form.Timer1->Enabled);
    form.Timer1->Enabled = false;      // the frames are drawn here, one by one, as its tick would
    form.Image1->Visible = true;

    for (int level : {255, 128, 1}) {
        form.DrawFadeFrame(level);
        const TBitmap& frame = form.Image1->Picture.Bitmap();
        ASSERT_EQ(frame.Width(), picture.Width());
        int raised = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width() * 4; ++x) {
                uint8_t was = picture.ScanLine(y)[x], now = frame.ScanLine(y)[x];
                uint8_t expected = x % 4 == 3 ? was : std::max<uint8_t>(was, static_cast<uint8_t>(level));
                ASSERT_EQ(now, expected) << "level " << level << " at " << x / 4 << "," << y;
                raised += now != was;
            }
        if (level == 255) {
            EXPECT_GT(raised, 0);
        }
        if (const char* folder = std::getenv("CALIVO_SCREENSHOTS"); folder && *folder) {
            form.Widget()->grab().save(QString::fromStdString(std::string(folder) + "/logo-fade-" + std::to_string(level) + ".png"));
        }
    }
    form.Close();
}

} // namespace
