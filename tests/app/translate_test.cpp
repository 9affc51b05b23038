/*
 * Checks that Translate, once English is chosen with SetLanguage, turns composed status lines into
 * English while keeping their variable parts, and that choosing Chinese again returns lines as
 * given.
 */
#include <gtest/gtest.h>

#include "translate.h"

namespace morsk {
namespace {

// Lines the core composes from a fixed text and what it found: each part in
// English, names, numbers and paths as they are.
TEST(Translate, ComposedLinesInEnglish)
{
    // SetLanguage takes no object, so the language is shared state; the test ends by setting
    // Chinese again so that later tests in the same process do not see English.
    SetLanguage(Language::English);
    // Each case is a full Chinese line and its expected English. The fixed wording is translated,
    // while IDs, device names, numbers, milliseconds and paths with Chinese characters stay the
    // same. The list separator "、" becomes ", ", a line with no Chinese text comes back unchanged,
    // and English text already in a line is kept.
    const struct {
        const char* chinese;
        const char* english;
    } cases[] = {
        {"编程FLASH成功!", "Flash programmed!"},
        {"器件ID:1E 93 07", "Device ID:1E 93 07"},
        {"读取错误器件ID:1E 94 03", "Wrong device ID read:1E 94 03"},
        {"插座中的器件是: ATMEL/ATMEGA8、ATMEL/ATMEGA8L", "The chip in the socket is: ATMEL/ATMEGA8, ATMEL/ATMEGA8L"},
        {"文件中未载入的段: 熔丝位 (0x820000)、锁定位 (0x830000)",
         "Sections of the file not loaded: fuses (0x820000), lock byte (0x830000)"},
        {"文件打开错误 !!!: /home/用户/固件.hex: No such file or directory",
         "Error opening the file !!!: /home/用户/固件.hex: No such file or directory"},
        {"效验和: 0021DE00H   文件 = /tmp/数据/fw.hex", "Checksum: 0021DE00H   File = /tmp/数据/fw.hex"},
        {"序列号 8 没有写入器件, 留给下一个", "Serial number 8 was not written, kept for the next chip"},
        {"序列号 8 可能已写入器件, 不再使用", "Serial number 8 may be in the chip: it is not used again"},
        {"恢复器件需要确认: 熔丝位将编程 RSTDISBL、取消编程 SPIEN",
         "Restoring needs consent: the fuses would program RSTDISBL, unprogram SPIEN"},
        {"失败 #2 ATMEL/ATMEGA8: 效验器件失败! (34 ms)", "FAIL #2 ATMEL/ATMEGA8: Verify failed! (34 ms)"},
        {" ATMEL ATMEGA8  2200H*8", " ATMEL ATMEGA8  2200H*8"},
        {"加密器件成功! 锁定字节: 0xFC", "Chip locked! Lock byte: 0xFC"},
        {"加密器件失败! 锁定字节: 0xFF", "Locking the chip failed! Lock byte: 0xFF"},
        {"Protect 步骤不适用于此器件, 请用 Security!", "The Protect step does not fit this chip, use Security!"},
        {"NORDIC 器件无法通过ID区分: 请确认插座中是 NRF24LU1P-F16",
         "NORDIC chips cannot be told apart by their ID: make sure the socket holds NRF24LU1P-F16"},
        {"失败 #3 NORDIC/NRF24LE1: 此器件不支持加密! (12 ms)", "FAIL #3 NORDIC/NRF24LE1: This chip cannot be locked! (12 ms)"},
        {"EEPROM 0x01A3 处不一致, 效验器件失败!", "EEPROM 0x01A3 differs, verify failed!"},
        {"缓冲区的数据超出了所选器件的容量, 没有编程: data up to address 0x2327, but the flash of ATMEGA8 holds 8192 bytes",
         "The buffer holds data beyond the selected chip's size, nothing programmed: data up to address 0x2327, but "
         "the flash of ATMEGA8 holds 8192 bytes"},
    };
    // The Chinese input is printed on a mismatch so that the failing case can be found.
    for (const auto& c : cases)
        EXPECT_EQ(Translate(c.chinese), c.english) << c.chinese;
    // In Chinese mode Translate hands back its input, shown here with a line that has an English
    // form above.
    SetLanguage(Language::Chinese);
    EXPECT_EQ(Translate("编程FLASH成功!"), "编程FLASH成功!");
}

}  // namespace
}  // namespace morsk
