#!/usr/bin/python3
# Writes the .xls fixtures of workbook_test.cc (needs Debian's python3-xlwt).
# Run from this folder: /usr/bin/python3 make_xls_fixtures.py
import datetime
import xlwt

DATE = xlwt.easyxf(num_format_str='yyyy/mm/dd')
DATETIME = xlwt.easyxf(num_format_str='yyyy/mm/dd hh:mm')
TIME = xlwt.easyxf(num_format_str='h:mm')


def cells(path, date1904):
    wb = xlwt.Workbook()
    wb.dates_1904 = date1904
    first = wb.add_sheet('隠し一覧')
    first.visibility = 1  # hidden: it is still the sheet that is read
    for col, head in enumerate(['日付', '日時', '時刻', '整数', '小数', '文字', '真偽', '式']):
        first.write(0, col, head)
    first.write(1, 0, datetime.date(2026, 7, 17), DATE)
    first.write(1, 1, datetime.datetime(2026, 7, 17, 9, 30), DATETIME)
    first.write(1, 2, datetime.time(9, 30), TIME)
    first.write(1, 3, 123.0)
    first.write(1, 4, 12.5)
    first.write(1, 5, '山田　花子')
    first.write(1, 6, True)
    first.write(1, 7, xlwt.Formula('1+2'))  # xlwt stores no result for it
    # row 2 stays empty
    first.write(3, 0, datetime.datetime(2026, 7, 17, 9, 30, 45), DATETIME)
    first.write(3, 2, '離れた')
    first.write(4, 0, 0.1 + 0.2)
    first.write(4, 1, -3.0)
    first.write(4, 2, 1e20)
    first.write(4, 3, 1234567890123.0)
    first.write(4, 4, 1.5e-05)
    second = wb.add_sheet('表示')
    second.write(0, 0, 'second')
    wb.active_sheet = 1
    second.set_selected(True)
    first.set_selected(False)
    wb.save(path)


def far_extent(path):
    wb = xlwt.Workbook()
    ws = wb.add_sheet('A')
    ws.write(0, 0, 'A1')
    ws.write(65535, 255, 'IV65536')
    wb.save(path)


def encrypted(source, path):
    # Turns the record after BOF (INTERFACEHDR) into FILEPASS, the record
    # that marks an encrypted workbook stream.
    data = bytearray(open(source, 'rb').read())
    at = data.find(bytes([0xE1, 0x00, 0x02, 0x00]))
    assert at > 0
    data[at:at + 2] = bytes([0x2F, 0x00])
    open(path, 'wb').write(bytes(data))


cells('cells_1900.xls', 0)
cells('cells_1904.xls', 1)
far_extent('far_extent.xls')
encrypted('cells_1900.xls', 'encrypted.xls')
