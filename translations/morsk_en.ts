<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
  <context>
    <name>morsk</name>
    <message>
      <source>   序列号 %1</source>
      <translation>   serial %1</translation>
    </message>
    <message>
      <source>   文件 = </source>
      <translation>   File = </translation>
    </message>
    <message>
      <source>   每小时 %s 片</source>
      <translation>   %s chips per hour</translation>
    </message>
    <message>
      <source>   良率 %s</source>
      <translation>   yield %s</translation>
    </message>
    <message>
      <source>  ——  请取出器件</source>
      <translation>  —  take the chip out</translation>
    </message>
    <message>
      <source> (已修改)</source>
      <translation> (modified)</translation>
    </message>
    <message>
      <source> (模拟)</source>
      <translation> (simulated)</translation>
    </message>
    <message>
      <source>%s 步骤不适用于此器件, 请用 %s!</source>
      <translation>The %s step does not fit this chip, use %s!</translation>
    </message>
    <message>
      <source>%zu 字节, 数据直到地址 0x%zX, 但 %s (%s) 只有 %u 字节</source>
      <translation>%zu bytes, data up to address 0x%zX, but the %s of %s holds %u bytes</translation>
    </message>
    <message>
      <source>(无)</source>
      <translation>(none)</translation>
    </message>
    <message>
      <source>(读自器件 </source>
      <translation>(read from chip </translation>
    </message>
    <message>
      <source>0x%llX 处的数据不属于器件备份的任何部分</source>
      <translation>data at 0x%llX belongs to no part of a chip backup</translation>
    </message>
    <message>
      <source>0x840000 处没有器件ID, 不是器件备份</source>
      <translation>no signature at 0x840000: not a backup of a chip</translation>
    </message>
    <message>
      <source>1 到 8 字节</source>
      <translation>1 to 8 bytes</translation>
    </message>
    <message>
      <source>: 不是 MANUF/DEVICE</source>
      <translation>: not MANUF/DEVICE</translation>
    </message>
    <message>
      <source>: 不是器件ID</source>
      <translation>: not a signature</translation>
    </message>
    <message>
      <source>: 不是字节</source>
      <translation>: not a byte</translation>
    </message>
    <message>
      <source>: 不认识的工程文件格式</source>
      <translation>: a job file format this version does not know</translation>
    </message>
    <message>
      <source>: 太长</source>
      <translation>: too long</translation>
    </message>
    <message>
      <source>: 应为 0 或 1</source>
      <translation>: must be 0 or 1</translation>
    </message>
    <message>
      <source>EEPROM 0x%04X 处不一致, 效验器件失败!</source>
      <translation>EEPROM 0x%04X differs, verify failed!</translation>
    </message>
    <message>
      <source>EEPROM 映像全为 0xFF 时不写入。</source>
      <translation>An EEPROM image of only 0xFF is not written.</translation>
    </message>
    <message>
      <source>EEPROM文件(*.EEP)</source>
      <translation>EEPROM files (*.EEP)</translation>
    </message>
    <message>
      <source>FLASH 或 EEPROM</source>
      <translation>FLASH or EEPROM</translation>
    </message>
    <message>
      <source>Intel HEX文件(*.HEX)</source>
      <translation>Intel HEX files (*.HEX)</translation>
    </message>
    <message>
      <source>Morsk 编程器  2026</source>
      <translation>Morsk programmer  2026</translation>
    </message>
    <message>
      <source>NORDIC 器件无法通过ID区分</source>
      <translation>NORDIC chips cannot be told apart by their ID</translation>
    </message>
    <message>
      <source>NORDIC 器件无法通过ID区分: 请确认插座中是 %s</source>
      <translation>NORDIC chips cannot be told apart by their ID: make sure the socket holds %s</translation>
    </message>
    <message>
      <source>Operator=1 但没有工程师密码</source>
      <translation>Operator=1 but no engineer password</translation>
    </message>
    <message>
      <source>Password: 不是可用的密码散列</source>
      <translation>Password: not a usable password hash</translation>
    </message>
    <message>
      <source>Tarvel 1.0 版</source>
      <translation>Tarvel version 1.0</translation>
    </message>
    <message>
      <source>bin-le、bin-be、ascii-dec 或 ascii-hex</source>
      <translation>bin-le, bin-be, ascii-dec or ascii-hex</translation>
    </message>
    <message>
      <source>、</source>
      <translation>, </translation>
    </message>
    <message>
      <source>下一个序列号:</source>
      <translation>Next number:</translation>
    </message>
    <message>
      <source>下一个序列号不是一个数: %1</source>
      <translation>The next number is not a number: %1</translation>
    </message>
    <message>
      <source>下载器初始化出错!</source>
      <translation>Error initialising the programmer!</translation>
    </message>
    <message>
      <source>不是 .bin、.hex 或 .eep 文件</source>
      <translation>not a .bin, .hex or .eep file</translation>
    </message>
    <message>
      <source>不是器件备份文件: %s: %s</source>
      <translation>Not a chip backup: %s: %s</translation>
    </message>
    <message>
      <source>不是地址</source>
      <translation>not an address</translation>
    </message>
    <message>
      <source>不是工程文件 (没有 [HASH])</source>
      <translation>not a job file (no [HASH])</translation>
    </message>
    <message>
      <source>不是所选的器件</source>
      <translation>Not the selected chip</translation>
    </message>
    <message>
      <source>不是所选的器件, 没有编程: 器件ID:%s</source>
      <translation>Not the selected chip, not programmed: device ID:%s</translation>
    </message>
    <message>
      <source>不是所选的器件, 没有编程: 器件ID:%s (%s)</source>
      <translation>Not the selected chip, not programmed: device ID:%s (%s)</translation>
    </message>
    <message>
      <source>不是数字</source>
      <translation>not a number</translation>
    </message>
    <message>
      <source>不是文件</source>
      <translation>not a file</translation>
    </message>
    <message>
      <source>不能使用 %s: %s</source>
      <translation>cannot use %s: %s</translation>
    </message>
    <message>
      <source>不能写入 </source>
      <translation>cannot write </translation>
    </message>
    <message>
      <source>不能打开 </source>
      <translation>cannot open </translation>
    </message>
    <message>
      <source>不能锁定 </source>
      <translation>cannot lock </translation>
    </message>
    <message>
      <source>不记录</source>
      <translation>no log</translation>
    </message>
    <message>
      <source>两次输入的密码不一样</source>
      <translation>The two passwords differ</translation>
    </message>
    <message>
      <source>中文</source>
      <translation>中文</translation>
    </message>
    <message>
      <source>二进制文件(*.BIN)</source>
      <translation>Binary files (*.BIN)</translation>
    </message>
    <message>
      <source>仍被预留: %s</source>
      <translation>still reserved: %s</translation>
    </message>
    <message>
      <source>从 1 起的数字</source>
      <translation>a number from 1</translation>
    </message>
    <message>
      <source>以文本保存</source>
      <translation>Save as text</translation>
    </message>
    <message>
      <source>任务 %s</source>
      <translation>job %s</translation>
    </message>
    <message>
      <source>作废序列号 (失败器件可能已写入): %s</source>
      <translation>serial numbers spoiled (a failed chip may hold them): %s</translation>
    </message>
    <message>
      <source>作者：Morsk 开发组</source>
      <translation>Authors: the Morsk developers</translation>
    </message>
    <message>
      <source>保存工程</source>
      <translation>Save job</translation>
    </message>
    <message>
      <source>保存工程...</source>
      <translation>Save job...</translation>
    </message>
    <message>
      <source>保存文件</source>
      <translation>Save file</translation>
    </message>
    <message>
      <source>全部</source>
      <translation>All</translation>
    </message>
    <message>
      <source>全部删除</source>
      <translation>Remove all</translation>
    </message>
    <message>
      <source>全部取消</source>
      <translation>Cancel all</translation>
    </message>
    <message>
      <source>全部增加</source>
      <translation>Add all</translation>
    </message>
    <message>
      <source>全部自动烧录</source>
      <translation>Auto on all</translation>
    </message>
    <message>
      <source>全部连续烧录</source>
      <translation>Station mode on all</translation>
    </message>
    <message>
      <source>关于 Tarvel</source>
      <translation>About Tarvel</translation>
    </message>
    <message>
      <source>关于...</source>
      <translation>About...</translation>
    </message>
    <message>
      <source>关闭</source>
      <translation>Close</translation>
    </message>
    <message>
      <source>内容与文件中的 SHA-256 不符, 文件被修改过</source>
      <translation>the content does not match the SHA-256 in the file; the file was changed</translation>
    </message>
    <message>
      <source>再输入一次:</source>
      <translation>Again:</translation>
    </message>
    <message>
      <source>再输入一次密码</source>
      <translation>Password again</translation>
    </message>
    <message>
      <source>写  入</source>
      <translation>Write</translation>
    </message>
    <message>
      <source>写入</source>
      <translation>written</translation>
    </message>
    <message>
      <source>写入熔丝位: %1</source>
      <translation>Write fuses: %1</translation>
    </message>
    <message>
      <source>写入整个 FLASH (包括全为 0xFF 的页)</source>
      <translation>Write the whole flash (pages of only 0xFF too)</translation>
    </message>
    <message>
      <source>写序列号...</source>
      <translation>Writing the serial number...</translation>
    </message>
    <message>
      <source>写序列号成功!</source>
      <translation>Serial number written!</translation>
    </message>
    <message>
      <source>写序列号错误...!</source>
      <translation>Error writing the serial number...!</translation>
    </message>
    <message>
      <source>写熔丝位...</source>
      <translation>Writing the fuses...</translation>
    </message>
    <message>
      <source>写熔丝位成功!</source>
      <translation>Fuses written!</translation>
    </message>
    <message>
      <source>写熔丝位成功: 低 0x%02X, 高 0x%02X, 扩展 0x%02X</source>
      <translation>Fuses written: low 0x%02X, high 0x%02X, extended 0x%02X</translation>
    </message>
    <message>
      <source>写熔丝位错误...!</source>
      <translation>Error writing the fuses...!</translation>
    </message>
    <message>
      <source>写锁定位 %02X...</source>
      <translation>Writing lock byte %02X...</translation>
    </message>
    <message>
      <source>写锁定位成功!</source>
      <translation>Lock byte written!</translation>
    </message>
    <message>
      <source>写锁定位错误...!</source>
      <translation>Error writing the lock byte...!</translation>
    </message>
    <message>
      <source>准备就绪</source>
      <translation>Ready</translation>
    </message>
    <message>
      <source>准备就绪！</source>
      <translation>Ready!</translation>
    </message>
    <message>
      <source>删除</source>
      <translation>Remove</translation>
    </message>
    <message>
      <source>前面的步骤失败, 器件没有加密!</source>
      <translation>An earlier step failed: the chip was not locked!</translation>
    </message>
    <message>
      <source>加密器件...</source>
      <translation>Locking the chip...</translation>
    </message>
    <message>
      <source>加密器件失败!</source>
      <translation>Locking the chip failed!</translation>
    </message>
    <message>
      <source>加密器件失败! 锁定字节: 0x%02X</source>
      <translation>Locking the chip failed! Lock byte: 0x%02X</translation>
    </message>
    <message>
      <source>加密器件成功! 锁定字节: 0x%02X</source>
      <translation>Chip locked! Lock byte: 0x%02X</translation>
    </message>
    <message>
      <source>加密步骤总在最后进行: 加密后的器件不能再编程和效验</source>
      <translation>The lock step always runs last: a locked chip can no longer be programmed or verified</translation>
    </message>
    <message>
      <source>厂商名</source>
      <translation>Manufacturer</translation>
    </message>
    <message>
      <source>厂商名：</source>
      <translation>Manufacturer:</translation>
    </message>
    <message>
      <source>厂商标志</source>
      <translation>Logo</translation>
    </message>
    <message>
      <source>取  消</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <source>取不到序列号: %s</source>
      <translation>No serial number to be had: %s</translation>
    </message>
    <message>
      <source>取消</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <source>取消编程 </source>
      <translation>unprogram </translation>
    </message>
    <message>
      <source>只编程数据缓冲区中已用的部分</source>
      <translation>Program only the used part of the data buffer</translation>
    </message>
    <message>
      <source>合计: 成功 %lu, 失败 %lu</source>
      <translation>Total: %lu passed, %lu failed</translation>
    </message>
    <message>
      <source>名称和路径不能含换行</source>
      <translation>names and paths cannot hold line breaks</translation>
    </message>
    <message>
      <source>启动</source>
      <translation>Start</translation>
    </message>
    <message>
      <source>器件</source>
      <translation>Chip</translation>
    </message>
    <message>
      <source>器件 %s 的容量超出数据缓冲区 (FLASH 最大 %u, EEPROM 最大 %u 字节)!</source>
      <translation>Chip %s is larger than the data buffer (flash at most %u, EEPROM at most %u bytes)!</translation>
    </message>
    <message>
      <source>器件 %s/%s 不在器件列表 %s 中</source>
      <translation>chip %s/%s is not in the device list %s</translation>
    </message>
    <message>
      <source>器件: %1    文件: %2    自动烧录: %3</source>
      <translation>Chip: %1    File: %2    Auto: %3</translation>
    </message>
    <message>
      <source>器件ID %02X %02X %02X 与器件列表中 %s 的 %02X %02X %02X 不符</source>
      <translation>signature %02X %02X %02X does not match %s's %02X %02X %02X in the device list</translation>
    </message>
    <message>
      <source>器件ID %02X %02X %02X 属于列表中的几种器件。
插座中的器件是哪一种?</source>
      <translation>Device ID %02X %02X %02X belongs to several chips of the list.
Which one is in the socket?</translation>
    </message>
    <message>
      <source>器件ID (0x840000)</source>
      <translation>signature (0x840000)</translation>
    </message>
    <message>
      <source>器件ID:%2.2X %2.2X %2.2X</source>
      <translation>Device ID:%2.2X %2.2X %2.2X</translation>
    </message>
    <message>
      <source>器件列表: %s</source>
      <translation>Device list: %s</translation>
    </message>
    <message>
      <source>器件功能选项</source>
      <translation>Chip operations</translation>
    </message>
    <message>
      <source>器件功能选项：</source>
      <translation>Chip operations:</translation>
    </message>
    <message>
      <source>器件名</source>
      <translation>Chip</translation>
    </message>
    <message>
      <source>器件名：</source>
      <translation>Chip:</translation>
    </message>
    <message>
      <source>器件备份(*.HEX) (*.[Hh][Ee][Xx])</source>
      <translation>Chip backups (*.HEX) (*.[Hh][Ee][Xx])</translation>
    </message>
    <message>
      <source>器件已加密 (锁定位 %02X): FLASH和EEPROM读不出来!</source>
      <translation>The chip is locked (lock bits %02X): flash and EEPROM cannot be read!</translation>
    </message>
    <message>
      <source>器件已加密 (锁定位 %02X): FLASH和EEPROM读不出来, 不能备份!</source>
      <translation>The chip is locked (lock byte %02X): flash and EEPROM cannot be read, no backup made!</translation>
    </message>
    <message>
      <source>器件特殊信息</source>
      <translation>Chip info</translation>
    </message>
    <message>
      <source>器件类型</source>
      <translation>Type</translation>
    </message>
    <message>
      <source>器件配置字</source>
      <translation>Fuse bits</translation>
    </message>
    <message>
      <source>在每个编程器上同时运行一次自动烧录</source>
      <translation>Run the auto sequence once on every programmer at the same time</translation>
    </message>
    <message>
      <source>在这个编程器上运行一次自动烧录</source>
      <translation>Run the auto sequence once on this programmer</translation>
    </message>
    <message>
      <source>在选择器件后清除缓冲区</source>
      <translation>Clear the buffer after a chip is selected</translation>
    </message>
    <message>
      <source>地  址: </source>
      <translation>Address: </translation>
    </message>
    <message>
      <source>地址</source>
      <translation>Address</translation>
    </message>
    <message>
      <source>地址:</source>
      <translation>Address:</translation>
    </message>
    <message>
      <source>地址不是一个数: %1</source>
      <translation>The address is not a number: %1</translation>
    </message>
    <message>
      <source>地址记录需要两个数据字节</source>
      <translation>an address record needs two data bytes</translation>
    </message>
    <message>
      <source>填充</source>
      <translation>Fill</translation>
    </message>
    <message>
      <source>填充值</source>
      <translation>Fill value</translation>
    </message>
    <message>
      <source>填充值:</source>
      <translation>Fill value:</translation>
    </message>
    <message>
      <source>增加</source>
      <translation>Add</translation>
    </message>
    <message>
      <source>备份器件</source>
      <translation>Back up chip</translation>
    </message>
    <message>
      <source>备份器件失败!</source>
      <translation>Backup failed!</translation>
    </message>
    <message>
      <source>备份器件完成: %s</source>
      <translation>Backup done: %s</translation>
    </message>
    <message>
      <source>备份文件 %s 的器件ID是 %s%s, 不是所选器件 %s 的!</source>
      <translation>Backup %s has device ID %s%s, not that of the selected chip %s!</translation>
    </message>
    <message>
      <source>备份文件 %s 的数据超出了器件 %s 的容量!</source>
      <translation>Backup %s holds more data than chip %s has room for!</translation>
    </message>
    <message>
      <source>备份文件保存失败!: %s: %s</source>
      <translation>The backup could not be saved!: %s: %s</translation>
    </message>
    <message>
      <source>备份文件打开错误 !!!: %s: %s</source>
      <translation>Error opening the backup !!!: %s: %s</translation>
    </message>
    <message>
      <source>复位</source>
      <translation>Reset</translation>
    </message>
    <message>
      <source>多路烧录</source>
      <translation>Gang programming</translation>
    </message>
    <message>
      <source>多路烧录...</source>
      <translation>Gang programming...</translation>
    </message>
    <message>
      <source>失败</source>
      <translation>Failed</translation>
    </message>
    <message>
      <source>失败  #%1</source>
      <translation>FAIL  #%1</translation>
    </message>
    <message>
      <source>失败 #%d %s: %s (%lld ms)</source>
      <translation>FAIL #%d %s: %s (%lld ms)</translation>
    </message>
    <message>
      <source>失败: %s</source>
      <translation>failed: %s</translation>
    </message>
    <message>
      <source>失败原因: %s</source>
      <translation>failures: %s</translation>
    </message>
    <message>
      <source>失败：</source>
      <translation>Failed:</translation>
    </message>
    <message>
      <source>字节数:</source>
      <translation>Bytes:</translation>
    </message>
    <message>
      <source>存储区:</source>
      <translation>Memory:</translation>
    </message>
    <message>
      <source>密码错误, 仍在操作员模式!</source>
      <translation>Wrong password; still in operator mode!</translation>
    </message>
    <message>
      <source>对设置文件来说太大</source>
      <translation>too large for a settings file</translation>
    </message>
    <message>
      <source>工程 %1 (%2)</source>
      <translation>Job %1 (%2)</translation>
    </message>
    <message>
      <source>工程名称</source>
      <translation>Job name</translation>
    </message>
    <message>
      <source>工程名称:</source>
      <translation>Job name:</translation>
    </message>
    <message>
      <source>工程师密码</source>
      <translation>Engineer password</translation>
    </message>
    <message>
      <source>工程师密码:</source>
      <translation>Engineer password:</translation>
    </message>
    <message>
      <source>工程师模式...</source>
      <translation>Engineer mode...</translation>
    </message>
    <message>
      <source>工程文件(*.MJOB) (*.[Mm][Jj][Oo][Bb])</source>
      <translation>Job files (*.MJOB) (*.[Mm][Jj][Oo][Bb])</translation>
    </message>
    <message>
      <source>工程文件不能使用</source>
      <translation>Job file cannot be used</translation>
    </message>
    <message>
      <source>工程文件不能使用: %s: %s</source>
      <translation>Job file cannot be used: %s: %s</translation>
    </message>
    <message>
      <source>已保存工程: %s (%s)</source>
      <translation>Job saved: %s (%s)</translation>
    </message>
    <message>
      <source>已保存文件: %s</source>
      <translation>File saved: %s</translation>
    </message>
    <message>
      <source>已停止: 成功 %lu, 失败 %lu</source>
      <translation>Stopped: %lu passed, %lu failed</translation>
    </message>
    <message>
      <source>已加载文件: %s</source>
      <translation>File loaded: %s</translation>
    </message>
    <message>
      <source>已取消</source>
      <translation>Cancelled</translation>
    </message>
    <message>
      <source>已打开工程: %s (%s)</source>
      <translation>Job opened: %s (%s)</translation>
    </message>
    <message>
      <source>已离开操作员模式</source>
      <translation>Left operator mode</translation>
    </message>
    <message>
      <source>已用序列号: %s</source>
      <translation>serial numbers used: %s</translation>
    </message>
    <message>
      <source>帮助</source>
      <translation>Help</translation>
    </message>
    <message>
      <source>序列号</source>
      <translation>Serial number</translation>
    </message>
    <message>
      <source>序列号 %llu 已写入过器件 (生产记录 %s)</source>
      <translation>Serial number %llu was already written into a chip (production log %s)</translation>
    </message>
    <message>
      <source>序列号 %llu 超出了 %d 字节 %s 的范围!</source>
      <translation>Serial number %llu does not fit %d bytes of %s!</translation>
    </message>
    <message>
      <source>序列号 %s 可能已写入器件, 不再使用</source>
      <translation>Serial number %s may be in the chip: it is not used again</translation>
    </message>
    <message>
      <source>序列号 %s 没有写入器件, 留给下一个</source>
      <translation>Serial number %s was not written, kept for the next chip</translation>
    </message>
    <message>
      <source>序列号 %s 没能退回: %s</source>
      <translation>Serial number %s could not be given back: %s</translation>
    </message>
    <message>
      <source>序列号: %s</source>
      <translation>Serial number: %s</translation>
    </message>
    <message>
      <source>序列号和生产记录</source>
      <translation>Serial numbers and production log</translation>
    </message>
    <message>
      <source>序列号和生产记录...</source>
      <translation>Serial numbers and production log...</translation>
    </message>
    <message>
      <source>序列号地址 0x%X (%d 字节) 超出了器件 %s 的%s (%llu 字节)!</source>
      <translation>Serial number address 0x%X (%d bytes) is outside chip %s's %s (%llu bytes)!</translation>
    </message>
    <message>
      <source>序列号池 %s</source>
      <translation>pool %s</translation>
    </message>
    <message>
      <source>序列号没有地址, 请在 选项 &gt; 序列号和生产记录 中填写!</source>
      <translation>The serial number has no address: enter one under Options &gt; Serial numbers and production log!</translation>
    </message>
    <message>
      <source>序列号的位置上已有映像数据: 0x%04X</source>
      <translation>The image holds data where the serial number goes: 0x%04X</translation>
    </message>
    <message>
      <source>必填, 如 0x1FFC</source>
      <translation>Required, e.g. 0x1FFC</translation>
    </message>
    <message>
      <source>恢复器件</source>
      <translation>Restore chip</translation>
    </message>
    <message>
      <source>恢复器件失败!</source>
      <translation>Restore failed!</translation>
    </message>
    <message>
      <source>恢复器件完成!</source>
      <translation>Restore done!</translation>
    </message>
    <message>
      <source>恢复器件需要确认: %s</source>
      <translation>Restoring needs consent: %s</translation>
    </message>
    <message>
      <source>恢复这个备份时: %1。
器件以后可能不能再用这个编程器编程。
仍然恢复吗?</source>
      <translation>Restoring this backup: %1.
This programmer may then no longer program the chip.
Restore it anyway?</translation>
    </message>
    <message>
      <source>成功</source>
      <translation>Passed</translation>
    </message>
    <message>
      <source>成功 %d  失败 %d</source>
      <translation>Passed %d  failed %d</translation>
    </message>
    <message>
      <source>成功：</source>
      <translation>Passed:</translation>
    </message>
    <message>
      <source>所有文件(*.*)</source>
      <translation>All files (*.*)</translation>
    </message>
    <message>
      <source>所有文件(*.*) (*)</source>
      <translation>All files (*.*) (*)</translation>
    </message>
    <message>
      <source>所选器件没有这种存储器</source>
      <translation>the selected chip has no such memory</translation>
    </message>
    <message>
      <source>打开</source>
      <translation>Open</translation>
    </message>
    <message>
      <source>打开CSV文件错误!
</source>
      <translation>Error opening the CSV file!
</translation>
    </message>
    <message>
      <source>编程器: %s (%s), USBasp 固件, 只支持 AVR</source>
      <translation>Programmer: %s (%s), USBasp firmware, AVR only</translation>
    </message>
    <message>
      <source>USBasp 固件不支持 %s 器件: 它们需要编程器自己的固件!</source>
      <translation>The USBasp firmware does not support %s chips: they need the programmer's own firmware!</translation>
    </message>
    <message>
      <source>ISP 时钟: %s</source>
      <translation>ISP clock: %s</translation>
    </message>
    <message>
      <source>器件在所有 ISP 时钟下都没有应答: 请检查接线和电源, 器件是否用外部时钟, 以及编程器的低速时钟跳线!</source>
      <translation>The chip answered at no ISP clock: check the wiring and power, whether the chip runs from an external clock, and the programmer's slow-clock jumper!</translation>
    </message>
    <message>
      <source>器件在选定的 ISP 时钟 %s 下没有应答: 请检查接线和电源, 或把 ISP 时钟设为自动!</source>
      <translation>The chip did not answer at the chosen ISP clock of %s: check the wiring and power, or set the ISP clock to automatic!</translation>
    </message>
    <message>
      <source>ISP 时钟 (USBasp 固件):</source>
      <translation>ISP clock (USBasp firmware):</translation>
    </message>
    <message>
      <source>自动</source>
      <translation>Automatic</translation>
    </message>
    <message>
      <source>打开工程</source>
      <translation>Open job</translation>
    </message>
    <message>
      <source>打开工程...</source>
      <translation>Open job...</translation>
    </message>
    <message>
      <source>打开时进入操作员模式</source>
      <translation>Open in operator mode</translation>
    </message>
    <message>
      <source>找不到器件!</source>
      <translation>No chip found!</translation>
    </message>
    <message>
      <source>找不到器件列表，已查找: %s</source>
      <translation>No device list found; looked for: %s</translation>
    </message>
    <message>
      <source>找到了编程器, 但它没有应答!</source>
      <translation>The programmer was found but does not answer!</translation>
    </message>
    <message>
      <source>把 CKSEL3..0 设为 0000 (外部时钟)</source>
      <translation>set CKSEL3..0 to 0000 (external clock)</translation>
    </message>
    <message>
      <source>把成功和失败计数都清零吗?</source>
      <translation>Set both the passed and the failed count to zero?</translation>
    </message>
    <message>
      <source>插座中的器件是 %1/%2。
选择这个器件吗?</source>
      <translation>The chip in the socket is %1/%2.
Select this chip?</translation>
    </message>
    <message>
      <source>插座中的器件是: %s</source>
      <translation>The chip in the socket is: %s</translation>
    </message>
    <message>
      <source>插座为空</source>
      <translation>Socket empty</translation>
    </message>
    <message>
      <source>操作员模式</source>
      <translation>Operator mode</translation>
    </message>
    <message>
      <source>操作员模式需要工程师密码</source>
      <translation>Operator mode needs an engineer password</translation>
    </message>
    <message>
      <source>操作已取消!</source>
      <translation>Operation cancelled!</translation>
    </message>
    <message>
      <source>操作已取消! 器件可能只写入了一部分</source>
      <translation>Operation cancelled! The chip may be only partly written</translation>
    </message>
    <message>
      <source>操作正在进行中。要取消这个操作并退出吗?</source>
      <translation>An operation is running. Cancel it and exit?</translation>
    </message>
    <message>
      <source>操作选项</source>
      <translation>Operation options</translation>
    </message>
    <message>
      <source>擦  除</source>
      <translation>Erase</translation>
    </message>
    <message>
      <source>擦除芯片...</source>
      <translation>Erasing the chip...</translation>
    </message>
    <message>
      <source>擦除芯片失败...!</source>
      <translation>Erase failed...!</translation>
    </message>
    <message>
      <source>擦除芯片成功!</source>
      <translation>Chip erased!</translation>
    </message>
    <message>
      <source>放入器件, 按"自  动"开始</source>
      <translation>Insert a chip and press "Auto"</translation>
    </message>
    <message>
      <source>放入器件就开始自动烧录; 按"取消"停止</source>
      <translation>Put a chip in to start the auto sequence; "Cancel" stops</translation>
    </message>
    <message>
      <source>效  验</source>
      <translation>Verify</translation>
    </message>
    <message>
      <source>效验FLASH和EEPROM...</source>
      <translation>Verifying flash and EEPROM...</translation>
    </message>
    <message>
      <source>效验NORDIC FLASH成功!</source>
      <translation>NORDIC flash checked!</translation>
    </message>
    <message>
      <source>效验NORDIC FLASH错误...!</source>
      <translation>Error checking NORDIC flash...!</translation>
    </message>
    <message>
      <source>效验和</source>
      <translation>Checksum</translation>
    </message>
    <message>
      <source>效验和: </source>
      <translation>Checksum: </translation>
    </message>
    <message>
      <source>效验器件失败!</source>
      <translation>Verify failed!</translation>
    </message>
    <message>
      <source>效验器件失败,器件不为空!</source>
      <translation>Blank check failed, the chip is not blank!</translation>
    </message>
    <message>
      <source>效验器件失败,器件已加密!</source>
      <translation>Blank check failed, the chip is locked!</translation>
    </message>
    <message>
      <source>效验器件完成!</source>
      <translation>Verify done!</translation>
    </message>
    <message>
      <source>效验器件已完成!</source>
      <translation>Blank check done!</translation>
    </message>
    <message>
      <source>效验序列号失败!</source>
      <translation>Serial number verify failed!</translation>
    </message>
    <message>
      <source>效验序列号完成!</source>
      <translation>Serial number verified!</translation>
    </message>
    <message>
      <source>数据</source>
      <translation>Data</translation>
    </message>
    <message>
      <source>数据库的表结构版本 %d 比本程序的 %d 新, 请更新程序</source>
      <translation>the database's schema version %d is newer than this program's %d; please update the program</translation>
    </message>
    <message>
      <source>数据文件夹: %s</source>
      <translation>Data folder: %s</translation>
    </message>
    <message>
      <source>数据直到地址 0x%llX, 但 %s (%s) 只有 %u 字节</source>
      <translation>data up to address 0x%llX, but the %s of %s holds %u bytes</translation>
    </message>
    <message>
      <source>数据直到地址 0x%llX, 但 %s (%s) 只有 %u 字节 (EEPROM 段在 0x810000)</source>
      <translation>data up to address 0x%llX, but the %s of %s holds %u bytes (EEPROM section at 0x810000)</translation>
    </message>
    <message>
      <source>数据缓冲区</source>
      <translation>Data buffer</translation>
    </message>
    <message>
      <source>数据缓冲区已修改，还没有保存。放弃这些修改吗?</source>
      <translation>The data buffer has been changed and not saved. Discard the changes?</translation>
    </message>
    <message>
      <source>数据缓冲区范围</source>
      <translation>Buffer range</translation>
    </message>
    <message>
      <source>数据缓冲区范围: </source>
      <translation>Buffer range: </translation>
    </message>
    <message>
      <source>文件</source>
      <translation>File</translation>
    </message>
    <message>
      <source>文件中未载入的段: </source>
      <translation>Sections of the file not loaded: </translation>
    </message>
    <message>
      <source>文件保存失败 !!!</source>
      <translation>The file could not be saved !!!</translation>
    </message>
    <message>
      <source>文件大于 64 MiB, 不是程序文件</source>
      <translation>larger than 64 MiB: not a program file</translation>
    </message>
    <message>
      <source>文件打开失败 !!!</source>
      <translation>The file could not be opened !!!</translation>
    </message>
    <message>
      <source>文件打开错误 !!!</source>
      <translation>Error opening the file !!!</translation>
    </message>
    <message>
      <source>文本文件(*.TXT) (*.[Tt][Xx][Tt])</source>
      <translation>Text files (*.TXT) (*.[Tt][Xx][Tt])</translation>
    </message>
    <message>
      <source>无法读取的记录</source>
      <translation>unreadable record</translation>
    </message>
    <message>
      <source>映像放不进所选的器件, 原因见主窗口的状态列表</source>
      <translation>The image does not fit the selected chip; the main window's status list says why</translation>
    </message>
    <message>
      <source>最近打开的项目</source>
      <translation>Recent files</translation>
    </message>
    <message>
      <source>本软件暂不支持您所选择的芯片，请重新选择！</source>
      <translation>This program does not support the selected chip yet; please select another!</translation>
    </message>
    <message>
      <source>查  空</source>
      <translation>Blank check</translation>
    </message>
    <message>
      <source>查找</source>
      <translation>Find</translation>
    </message>
    <message>
      <source>查看数据缓冲区的内容</source>
      <translation>View the contents of the data buffer</translation>
    </message>
    <message>
      <source>校验和为 %02X, 记录的字节算出 %02X</source>
      <translation>checksum %02X, the record's bytes give %02X</translation>
    </message>
    <message>
      <source>格式:</source>
      <translation>Format:</translation>
    </message>
    <message>
      <source>正在烧录 #%d</source>
      <translation>Programming #%d</translation>
    </message>
    <message>
      <source>此器件不支持加密!</source>
      <translation>This chip cannot be locked!</translation>
    </message>
    <message>
      <source>此器件没有熔丝位, 不能读写熔丝位!</source>
      <translation>This chip has no fuse bytes: fuses cannot be read or written!</translation>
    </message>
    <message>
      <source>此工程没有工程师密码, 不能进入操作员模式</source>
      <translation>This job has no engineer password; it cannot open in operator mode</translation>
    </message>
    <message>
      <source>步长:</source>
      <translation>Step:</translation>
    </message>
    <message>
      <source>每个编程器一格, 同时烧录</source>
      <translation>A tile per programmer, all programming at once</translation>
    </message>
    <message>
      <source>每个编程器放入器件就自动烧录, 直到取消</source>
      <translation>Each programmer runs the auto sequence on every chip put in, until cancelled</translation>
    </message>
    <message>
      <source>每小时器件数: %s</source>
      <translation>chips per hour: %s</translation>
    </message>
    <message>
      <source>没有 Address, 请指定序列号写在哪里</source>
      <translation>no Address: say where the number goes</translation>
    </message>
    <message>
      <source>没有 [SECTION] 或 KEY=VALUE 行</source>
      <translation>no [SECTION] or KEY=VALUE line</translation>
    </message>
    <message>
      <source>没有写入任何数据!</source>
      <translation>Nothing was written!</translation>
    </message>
    <message>
      <source>没有剩余的号码</source>
      <translation>no numbers left</translation>
    </message>
    <message>
      <source>没有找到编程器 (USB 16c0:05dc): 请检查它是否已插上!</source>
      <translation>No programmer (USB 16c0:05dc) found: is it plugged in?</translation>
    </message>
    <message>
      <source>没有数据</source>
      <translation>no data</translation>
    </message>
    <message>
      <source>没有文件结束记录, 文件可能不完整</source>
      <translation>no end-of-file record: the file may be cut off</translation>
    </message>
    <message>
      <source>没有权限打开编程器: 请按 README 安装 udev 规则 60-morsk-programmer.rules, 再重新插上编程器!</source>
      <translation>No permission to open the programmer: install the udev rule 60-morsk-programmer.rules as the README shows, then plug the programmer in again!</translation>
    </message>
    <message>
      <source>没有记录 (没有 ':')</source>
      <translation>no record (no ':')</translation>
    </message>
    <message>
      <source>没有选中的字节。把整个缓冲区 (%1 字节) 都填充为 %2 吗?</source>
      <translation>No bytes are selected. Fill the whole buffer (%1 bytes) with %2?</translation>
    </message>
    <message>
      <source>没有选择可编程的器件</source>
      <translation>no chip that can be programmed is selected</translation>
    </message>
    <message>
      <source>自动烧录没有对器件操作的步骤, 请先用"编辑自动烧录"添加步骤</source>
      <translation>the auto sequence has no step that works on the chip; add steps with "Edit auto" first</translation>
    </message>
    <message>
      <source>注意: 缓冲区中的数据超出了所选器件的容量!</source>
      <translation>Note: the buffer holds data beyond the selected chip's size!</translation>
    </message>
    <message>
      <source>注意：未擦除的芯片上，EEPROM 中原有的数据因此会保留。</source>
      <translation>Note: on a chip that was not erased, the EEPROM keeps its old data.</translation>
    </message>
    <message>
      <source>注意：请谨慎设置容丝位!</source>
      <translation>Note: set the fuse bits with care!</translation>
    </message>
    <message>
      <source>浏览...</source>
      <translation>Browse...</translation>
    </message>
    <message>
      <source>清除缓冲区</source>
      <translation>Clear buffer</translation>
    </message>
    <message>
      <source>熔丝位 (0x820000)</source>
      <translation>fuses (0x820000)</translation>
    </message>
    <message>
      <source>熔丝位: %02X %02X %02X  锁定位: %02X</source>
      <translation>Fuses: %02X %02X %02X  lock byte: %02X</translation>
    </message>
    <message>
      <source>熔丝位将</source>
      <translation>the fuses would </translation>
    </message>
    <message>
      <source>熔丝位设置</source>
      <translation>Fuse bits</translation>
    </message>
    <message>
      <source>熔丝位读回不符: 应为 %02X %02X %02X, 读回 %02X %02X %02X</source>
      <translation>Fuses read back wrong: wanted %02X %02X %02X, read %02X %02X %02X</translation>
    </message>
    <message>
      <source>状态</source>
      <translation>Status</translation>
    </message>
    <message>
      <source>生产线数据库不可用, 结果暂存在本地: %s</source>
      <translation>Line database unavailable, the outcome is kept locally: %s</translation>
    </message>
    <message>
      <source>生产线数据库中还没有记录</source>
      <translation>The line database holds no runs yet</translation>
    </message>
    <message>
      <source>生产记录</source>
      <translation>Production log</translation>
    </message>
    <message>
      <source>生产记录 (CSV, 每次操作一行)</source>
      <translation>Production log (CSV, one line per operation)</translation>
    </message>
    <message>
      <source>生产记录写入失败!: %s</source>
      <translation>The production log could not be written!: %s</translation>
    </message>
    <message>
      <source>相关链接：https://example.org/morsk</source>
      <translation>Link: https://example.org/morsk</translation>
    </message>
    <message>
      <source>确  定</source>
      <translation>OK</translation>
    </message>
    <message>
      <source>确定</source>
      <translation>OK</translation>
    </message>
    <message>
      <source>离开操作员模式</source>
      <translation>Leave operator mode</translation>
    </message>
    <message>
      <source>离开操作员模式时要输入的密码</source>
      <translation>The password that leaves operator mode</translation>
    </message>
    <message>
      <source>程序文件(*.BIN,*.HEX)</source>
      <translation>Program files (*.BIN,*.HEX)</translation>
    </message>
    <message>
      <source>空行</source>
      <translation>empty line</translation>
    </message>
    <message>
      <source>空闲</source>
      <translation>Idle</translation>
    </message>
    <message>
      <source>端口 %1</source>
      <translation>Port %1</translation>
    </message>
    <message>
      <source>第 %d 行</source>
      <translation>line %d</translation>
    </message>
    <message>
      <source>等待器件</source>
      <translation>Waiting for a chip</translation>
    </message>
    <message>
      <source>等待器件...</source>
      <translation>Waiting for a chip...</translation>
    </message>
    <message>
      <source>给每个编程的器件写入序列号</source>
      <translation>Write a serial number into every programmed chip</translation>
    </message>
    <message>
      <source>缓冲区、器件或步骤已改变, 不再是工程的数据</source>
      <translation>The buffer, chip or sequence changed: no longer the job's data</translation>
    </message>
    <message>
      <source>缓冲区是空的 (全部 FF)。仍要编程吗?</source>
      <translation>The buffer is empty (all FF). Program anyway?</translation>
    </message>
    <message>
      <source>缓冲区的数据超出了所选器件的容量, 没有效验: %s</source>
      <translation>The buffer holds data beyond the selected chip's size, nothing verified: %s</translation>
    </message>
    <message>
      <source>缓冲区的数据超出了所选器件的容量, 没有编程: %s</source>
      <translation>The buffer holds data beyond the selected chip's size, nothing programmed: %s</translation>
    </message>
    <message>
      <source>编  程</source>
      <translation>Program</translation>
    </message>
    <message>
      <source>编程 </source>
      <translation>program </translation>
    </message>
    <message>
      <source>编程EEPROM...</source>
      <translation>Programming EEPROM...</translation>
    </message>
    <message>
      <source>编程EEPROM成功!</source>
      <translation>EEPROM programmed!</translation>
    </message>
    <message>
      <source>编程EEPROM错误...!</source>
      <translation>Error programming EEPROM...!</translation>
    </message>
    <message>
      <source>编程FLASH...</source>
      <translation>Programming flash...</translation>
    </message>
    <message>
      <source>编程FLASH成功!</source>
      <translation>Flash programmed!</translation>
    </message>
    <message>
      <source>编程FLASH错误...!</source>
      <translation>Error programming flash...!</translation>
    </message>
    <message>
      <source>编程NORDIC...</source>
      <translation>Programming NORDIC...</translation>
    </message>
    <message>
      <source>编程NORDIC成功!</source>
      <translation>NORDIC programmed!</translation>
    </message>
    <message>
      <source>编程NORDIC错误...!</source>
      <translation>Error programming NORDIC...!</translation>
    </message>
    <message>
      <source>编程参数</source>
      <translation>Parameters</translation>
    </message>
    <message>
      <source>编程器 %1 无法使用: %2</source>
      <translation>Programmer %1 cannot be used: %2</translation>
    </message>
    <message>
      <source>编程器不能打开!</source>
      <translation>The programmer cannot be opened!</translation>
    </message>
    <message>
      <source>编程器件完成!</source>
      <translation>Programming done!</translation>
    </message>
    <message>
      <source>编程器无响应</source>
      <translation>The programmer does not answer</translation>
    </message>
    <message>
      <source>编程器正被其他程序使用，本次操作没有进行!</source>
      <translation>The programmer is in use by another program; this operation did not run!</translation>
    </message>
    <message>
      <source>编程选项</source>
      <translation>Auto sequence</translation>
    </message>
    <message>
      <source>编辑</source>
      <translation>Edit</translation>
    </message>
    <message>
      <source>编辑自动烧录</source>
      <translation>Edit auto</translation>
    </message>
    <message>
      <source>编辑自动烧录方式</source>
      <translation>Edit the auto sequence</translation>
    </message>
    <message>
      <source>编辑自动烧录的步骤</source>
      <translation>Edit the steps of the auto sequence</translation>
    </message>
    <message>
      <source>自  动</source>
      <translation>Auto</translation>
    </message>
    <message>
      <source>自动已完成!</source>
      <translation>Auto done!</translation>
    </message>
    <message>
      <source>自动烧录失败!</source>
      <translation>Auto run failed!</translation>
    </message>
    <message>
      <source>自动烧录方式</source>
      <translation>Auto sequence</translation>
    </message>
    <message>
      <source>自动烧录方式：</source>
      <translation>Auto sequence:</translation>
    </message>
    <message>
      <source>自动烧录步骤为空! 请用"编辑自动烧录"添加步骤</source>
      <translation>The auto sequence has no steps! Add them with "Edit auto"</translation>
    </message>
    <message>
      <source>自动烧录编程后写入并读回这些熔丝位</source>
      <translation>The auto run writes and reads back these fuses after programming</translation>
    </message>
    <message>
      <source>良率: %s</source>
      <translation>yield: %s</translation>
    </message>
    <message>
      <source>芯片没有应答（没有芯片、芯片型号不对或接触不良）</source>
      <translation>The chip did not answer (no chip, a different chip, or a bad contact)</translation>
    </message>
    <message>
      <source>记录不完整或不是十六进制 (声明了 %d 个数据字节)</source>
      <translation>record cut short or not hexadecimal (%d data bytes announced)</translation>
    </message>
    <message>
      <source>记录头格式错误</source>
      <translation>malformed record header</translation>
    </message>
    <message>
      <source>记录缺少校验和</source>
      <translation>record checksum missing</translation>
    </message>
    <message>
      <source>设置未能保存到 setup.ini!</source>
      <translation>The settings could not be saved to setup.ini!</translation>
    </message>
    <message>
      <source>设置编程操作的选项</source>
      <translation>Set the options of the programming operations</translation>
    </message>
    <message>
      <source>识别器件</source>
      <translation>Identify chip</translation>
    </message>
    <message>
      <source>识别插座中的器件</source>
      <translation>Identify the chip in the socket</translation>
    </message>
    <message>
      <source>语言 / Language</source>
      <translation>语言 / Language</translation>
    </message>
    <message>
      <source>请取出器件</source>
      <translation>Take the chip out</translation>
    </message>
    <message>
      <source>请放入下一个器件</source>
      <translation>Put the next chip in</translation>
    </message>
    <message>
      <source>请检查编程器的连接</source>
      <translation>Check the programmer's connection</translation>
    </message>
    <message>
      <source>请输入工程师密码:</source>
      <translation>Engineer password:</translation>
    </message>
    <message>
      <source>读  取</source>
      <translation>Read</translation>
    </message>
    <message>
      <source>读EEPROM...</source>
      <translation>Reading EEPROM...</translation>
    </message>
    <message>
      <source>读EEPROM成功!</source>
      <translation>EEPROM read!</translation>
    </message>
    <message>
      <source>读EEPROM错误...!</source>
      <translation>Error reading EEPROM...!</translation>
    </message>
    <message>
      <source>读FLASH...</source>
      <translation>Reading flash...</translation>
    </message>
    <message>
      <source>读FLASH成功!</source>
      <translation>Flash read!</translation>
    </message>
    <message>
      <source>读FLASH错误...!</source>
      <translation>Error reading flash...!</translation>
    </message>
    <message>
      <source>读NORDIC FLASH成功!</source>
      <translation>NORDIC flash read!</translation>
    </message>
    <message>
      <source>读NORDIC FLASH错误...!</source>
      <translation>Error reading NORDIC flash...!</translation>
    </message>
    <message>
      <source>读写器件的熔丝位</source>
      <translation>Read and write the chip's fuse bits</translation>
    </message>
    <message>
      <source>读出和写入</source>
      <translation>read and written</translation>
    </message>
    <message>
      <source>读取错误器件ID:%2.2X %2.2X %2.2X</source>
      <translation>Wrong device ID read:%2.2X %2.2X %2.2X</translation>
    </message>
    <message>
      <source>读器件失败!</source>
      <translation>Read failed!</translation>
    </message>
    <message>
      <source>读器件已完成!</source>
      <translation>Read done!</translation>
    </message>
    <message>
      <source>读熔丝位成功: 低 0x%02X, 高 0x%02X, 扩展 0x%02X</source>
      <translation>Fuses read: low 0x%02X, high 0x%02X, extended 0x%02X</translation>
    </message>
    <message>
      <source>读熔丝位错误...!</source>
      <translation>Error reading the fuses...!</translation>
    </message>
    <message>
      <source>读锁定位错误...!</source>
      <translation>Error reading the lock byte...!</translation>
    </message>
    <message>
      <source>载入文件</source>
      <translation>Load file</translation>
    </message>
    <message>
      <source>载入新的文件时清除缓冲区</source>
      <translation>Clear the buffer when a new file is loaded</translation>
    </message>
    <message>
      <source>输入工程师密码后离开操作员模式</source>
      <translation>Leave operator mode with the engineer password</translation>
    </message>
    <message>
      <source>这个器件ID不在器件列表中!</source>
      <translation>This device ID is not in the device list!</translation>
    </message>
    <message>
      <source>这次写入将</source>
      <translation>This write would </translation>
    </message>
    <message>
      <source>进度</source>
      <translation>Progress</translation>
    </message>
    <message>
      <source>连不上生产线数据库: %s</source>
      <translation>Cannot reach the line database: %s</translation>
    </message>
    <message>
      <source>连续自动烧录</source>
      <translation>Station mode</translation>
    </message>
    <message>
      <source>连续自动烧录: 正在烧录 #%1, 请勿取出器件</source>
      <translation>Station mode: programming chip #%1, do not remove it</translation>
    </message>
    <message>
      <source>连续自动烧录: 等待器件</source>
      <translation>Station mode: waiting for a chip</translation>
    </message>
    <message>
      <source>连续自动烧录已停止</source>
      <translation>Station mode stopped</translation>
    </message>
    <message>
      <source>退出</source>
      <translation>Exit</translation>
    </message>
    <message>
      <source>退出系统时保存缓冲区</source>
      <translation>Save the buffer on exit</translation>
    </message>
    <message>
      <source>选择器件</source>
      <translation>Select chip</translation>
    </message>
    <message>
      <source>选择要编程的器件</source>
      <translation>Select the chip to program</translation>
    </message>
    <message>
      <source>选项</source>
      <translation>Options</translation>
    </message>
    <message>
      <source>通过</source>
      <translation>Passed</translation>
    </message>
    <message>
      <source>通过  #%1</source>
      <translation>PASS  #%1</translation>
    </message>
    <message>
      <source>通过  序列号 %llu</source>
      <translation>Passed  serial %llu</translation>
    </message>
    <message>
      <source>通过 #%d %s (%lld ms)</source>
      <translation>PASS #%d %s (%lld ms)</translation>
    </message>
    <message>
      <source>通过 #%d %s 序列号: %s (%lld ms)</source>
      <translation>PASS #%d %s serial number: %s (%lld ms)</translation>
    </message>
    <message>
      <source>通过 %d   失败 %d</source>
      <translation>Passed %d   failed %d</translation>
    </message>
    <message>
      <source>通过: %s</source>
      <translation>passed: %s</translation>
    </message>
    <message>
      <source>重新启动后生效 / Takes effect at the next start</source>
      <translation>重新启动后生效 / Takes effect at the next start</translation>
    </message>
    <message>
      <source>锁定位 %02X 将禁止再%s器件</source>
      <translation>lock byte %02X would stop the chip from being %s again</translation>
    </message>
    <message>
      <source>锁定位 (0x830000)</source>
      <translation>lock byte (0x830000)</translation>
    </message>
    <message>
      <source>锁定位读回不符: 应为 %02X, 读回 %02X</source>
      <translation>Lock byte read back wrong: wanted %02X, read %02X</translation>
    </message>
    <message>
      <source>默  认</source>
      <translation>Default</translation>
    </message>
    <message>
      <source>默认不发送全为 0xFF 的 FLASH 页：写入 0xFF 不改变芯片，结果相同而快得多。</source>
      <translation>By default flash pages of only 0xFF are not sent: writing 0xFF changes nothing on the chip, so the result is the same, much faster.</translation>
    </message>
    <message>
      <source>，写入后本编程器可能再也无法对这块芯片编程，仍要写入吗？</source>
      <translation>; after it this programmer may never program this chip again. Write anyway?</translation>
    </message>
    <message>
      <source>，显示的熔丝位数值不是从芯片读出的。</source>
      <translation>; the fuse values shown were not read from the chip.</translation>
    </message>
    <message>
      <source>，熔丝位没有写入芯片。</source>
      <translation>; the fuses were not written to the chip.</translation>
    </message>
  </context>
</TS>
