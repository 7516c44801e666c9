# Checks a screenshot of the picture: reads "red green blue" lines, one a
# pixel, row after row, of a W x H screen (awk -v W=... -v H=...) on which the
# 4:3 picture stands as large as it fits, centred, and samples it back as the
# 320x200 screen, one sample at the centre of each emulated pixel. The colours
# move, so the checks compare structure: where one frame's colour gives way
# to the next, within one row of the screen at a time, and where the black
# title lines stand. Prints each problem and exits 1 when there is any. On
# a screen of fewer than 8 bits a colour (awk -v BITS=5) two neighbouring
# frames' colours may show as one, so half of the edges may not show, and
# the innermost square, two colours only, may not show at all.
BEGIN {
    coarse = BITS != "" && BITS < 8
    edgesShown = coarse ? 0.5 : 0.9
    # The 4:3 picture, as large as the screen allows, centred.
    if (W * 3 > H * 4) { h = H; w = int(H * 4 / 3) } else { w = W; h = int(W * 3 / 4) }
    x0 = int((W - w) / 2); y0 = int((H - h) / 2)
    for (ex = 0; ex < 320; ex++) column[x0 + int((ex + 0.5) * w / 320)] = ex
    for (ey = 0; ey < 200; ey++) row[y0 + int((ey + 0.5) * h / 200)] = ey
    split("91 49 17 103 98 14 111 147 12", t, " ")
    for (i = 0; i < 3; i++) { tx[i] = t[3*i+1]; ty[i] = t[3*i+2]; tn[i] = t[3*i+3] }
}
{
    n = NR - 1; x = n % W; y = int(n / W)
    if ((x in column) && (y in row)) pix[column[x], row[y]] = $1 "," $2 "," $3
}
# The innermost frame covering (x, y): frame k runs from (7k, 4k) to
# (319 - 7k, 199 - 4k).
function region(x, y,   kx, ky) {
    kx = x < 319 - x ? int(x / 7) : int((319 - x) / 7)
    ky = y < 199 - y ? int(y / 4) : int((199 - y) / 4)
    if (ky < kx) kx = ky
    return kx > 20 ? 20 : kx
}
function problem(s) { print s; bad++ }
function titlerow(y,   i) {
    for (i = 0; i < 3; i++) if (y >= ty[i] && y < ty[i] + 8) return 1
    return 0
}
END {
    # Along each row away from the title lines the colour changes where
    # one frame meets the next: the row crosses every frame that reaches
    # it, on both sides, and the innermost square only between rows 80
    # and 119. A palette write can land mid-row, so a few changes fall
    # elsewhere, and for an instant two frames may match.
    for (y = 0; y < 200; y++) {
        if (titlerow(y)) continue
        for (x = 1; x < 320; x++) {
            expected = region(x, y) != region(x - 1, y)
            changed = pix[x, y] != pix[x - 1, y]
            if (expected) { edges++; if (!changed) missed++ } else { plain++; if (changed) extra++ }
            if (x == 140 && y >= 76 && y <= 123) {
                if (expected) { square++; if (changed) squareseen++ }
                else { outside++; if (changed) outsideseen++ }
            }
        }
    }
    if (missed > edges * (1 - edgesShown)) problem(missed " of " edges " frame edges show no change")
    if (extra > plain / 30) problem(extra " of " plain " places inside a frame change colour")
    if (!coarse && squareseen < square * 0.9) problem("the innermost square starts at column 140 in only " squareseen " of " square " rows")
    if (!coarse && outsideseen > outside * 0.25) problem("column 140 is an edge in " outsideseen " of " outside " rows outside the square")
    # The title lines: black glyph pixels from the first cell to the
    # last, none in the rows just above and below.
    for (i = 0; i < 3; i++) {
        lo = 999; hi = -1
        for (y = ty[i]; y < ty[i] + 8; y++)
            for (x = 0; x < 320; x++)
                if (pix[x, y] == "0,0,0") { if (x < lo) lo = x; if (x > hi) hi = x }
        if (lo < tx[i] || lo > tx[i] + 7) problem("title line " i + 1 ": first black column " lo)
        right = tx[i] + 8 * tn[i] - 1
        if (hi > right || hi < right - 7) problem("title line " i + 1 ": last black column " hi)
        for (x = 0; x < 320; x++)
            if (pix[x, ty[i] - 1] == "0,0,0" || pix[x, ty[i] + 8] == "0,0,0")
                problem("title line " i + 1 ": black just outside its rows at column " x)
    }
    exit bad ? 1 : 0
}
