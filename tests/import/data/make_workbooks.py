"""Writes the workbook fixtures of the import tests (run with a Python that
has openpyxl): a small appointment list with a title row above its header,
typed date, time and number cells."""
import datetime
import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "予約一覧"
ws.append(["予約表 2026年7月6日"])
ws.append(["日付", "開始", "終了", "患者ID", "名前", "チェア", "内容"])
day = datetime.date(2026, 7, 6)
ws.append([day, datetime.time(9, 30), datetime.time(10, 0), 123, "山田\u3000花子", "U1", "根管治療"])
ws.append([day, datetime.time(10, 0), datetime.time(10, 30), 456, "佐藤 一郎", "U2", "SRP"])
ws.append([day, None, None, 789, "開始なし", "U1", "抜歯"])
wb.save("予約一覧.xlsx")
