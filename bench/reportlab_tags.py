#!/usr/bin/env python3
"""The station's tag-sheet PDF made with ReportLab, for comparison: same page, grid and codes.

usage: reportlab_tags.py SHEETS OUT.pdf   (prints wall seconds and CPU seconds taken to stdout)
"""
import sys
import time

from reportlab.graphics import renderPDF
from reportlab.graphics.barcode import code128, qr
from reportlab.graphics.shapes import Drawing
from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

MARGIN_X, MARGIN_Y = 14, 10
BOX_W, BOX_H, BOX_PAD = 50, 22, 2
COLUMNS, COL_GAP, CELLS = 3, 9, 30


def draw_qr(c, text, x, y, w, h):
    side = min(w, h)
    widget = qr.QrCodeWidget(text, barBorder=0)
    x0, y0, x1, y1 = widget.getBounds()
    d = Drawing(side, side, transform=[side / (x1 - x0), 0, 0, side / (y1 - y0), 0, 0])
    d.add(widget)
    renderPDF.draw(d, c, x + (w - side) / 2, y + (h - side) / 2)


def draw_code128(c, text, x, y, w, h, human_readable):
    text_h = h / 5 if human_readable else 0
    probe = code128.Code128(text, barWidth=1, quiet=False)
    bar = code128.Code128(text, barWidth=w / probe.width, barHeight=h - text_h * 1.2, quiet=False)
    bar.drawOn(c, x, y + text_h * 1.2)
    if human_readable:
        c.setFont("Courier", text_h)
        c.drawCentredString(x + w / 2, y + text_h * 0.2, text)


def page_code_row(c, code, top):
    y = top - BOX_H + BOX_PAD
    draw_qr(c, code, MARGIN_X + BOX_PAD, y, BOX_W - 2 * BOX_PAD, BOX_H - 2 * BOX_PAD)
    draw_code128(c, code, MARGIN_X + BOX_W + BOX_PAD, y, BOX_W - 2 * BOX_PAD, BOX_H - 2 * BOX_PAD, True)


def sheet(c, sheet_id, codes, labels):
    width, height = letter
    content_w, content_h = width - 2 * MARGIN_X, height - 2 * MARGIN_Y
    top = height - MARGIN_Y
    page_code_row(c, sheet_id, top)
    page_code_row(c, sheet_id, MARGIN_Y + BOX_H)
    rows = (len(codes) + COLUMNS - 1) // COLUMNS
    row_h = (content_h - 2 * BOX_H) / rows
    col_w = (content_w - (COLUMNS - 1) * COL_GAP) / COLUMNS
    half = col_w / 2
    for i, code in enumerate(codes):
        label = labels[i]
        x = MARGIN_X + (i % COLUMNS) * (col_w + COL_GAP)
        y_top = top - BOX_H - (i // COLUMNS) * row_h
        draw_qr(c, code, x, y_top - row_h + 5, half, row_h - 10)
        c.setFont("Times-Bold", 18)
        c.drawCentredString(x + half + half / 2, y_top - 2 - 18, label or code)
        bar_top = y_top - 2 - 22 - 2
        draw_code128(c, code, x + half + 5, y_top - row_h + 5, half - 10, bar_top - (y_top - row_h) - 10, bool(label))
    c.showPage()


def main():
    sheets, out = int(sys.argv[1]), sys.argv[2]
    started = time.perf_counter()
    cpu_started = time.process_time()
    c = canvas.Canvas(out, pagesize=letter)
    for s in range(sheets):
        codes = [str(7_400_000 + s * CELLS + i) for i in range(CELLS)]
        sheet(c, str(5000 + s), codes, ["BOX 12x9x4"] * CELLS)
    c.save()
    print(f"{time.perf_counter() - started:.4f} {time.process_time() - cpu_started:.4f}")


if __name__ == "__main__":
    main()
