// The window started where the working folder has no files of its own: it
// works in the user's folder and says so first.
#include <QListWidget>

#include <filesystem>

#include "data_folder.h"
#include "gui_support.h"

namespace morsk {
namespace {

using test::Click;
using test::ModalHand;
using test::ReadFile;
using test::TempDir;

TEST(MainWindow, InTheUsersFolderTheFirstLineNamesItAndTheChoiceIsKeptThere)
{
    TempDir t;
    std::filesystem::create_directory(t.File("empty"));
    DataFolderEnv env{"", t.File("home"), std::filesystem::path(MORSK_DEVICE_LIST).parent_path().string()};
    const DataFolder folder = FindDataFolder(t.File("empty"), env);
    const std::string home = t.File("home") + "/.morsk";
    ASSERT_EQ(folder.userFolder, home);

    Station station;
    MainWindow window(station);
    WindowOptions options;
    options.workDir = t.File("empty");
    options.paths = folder.paths;
    options.startLines = DataFolderLines(folder);
    std::string error;
    ASSERT_TRUE(window.Start(options, error)) << error;
    const auto* list = Control<QListWidget>(&window, 1022);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text().toStdString(), "数据文件夹: " + home);
    EXPECT_EQ(list->item(1)->text().toStdString(), Zh(ReportCode::Ready));
    EXPECT_EQ(Control<QLabel>(&window, 1042)->text().toStdString(), " ATMEL ATMEGA8  2200H*8");

    // A chip chosen is stored in the user's folder, not where the window
    // was started.
    ModalHand hand;
    hand.Then([](QWidget* dialog) {
        auto* devices = Control<QListWidget>(dialog, 1043);
        QTest::mouseClick(devices->viewport(), Qt::LeftButton, {}, devices->visualItemRect(devices->item(1)).center());
        Click(dialog, 1);
    });
    Click(&window, 1007);
    EXPECT_EQ(ReadFile(home + "/setup.ini"), "[SETUP]\nManufIndex=0\nDeviceIndex=1\n");
    EXPECT_TRUE(std::filesystem::is_empty(t.File("empty")));
}

}  // namespace
}  // namespace morsk
