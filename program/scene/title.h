// The three title lines, centred in colour 0 over the bars.
#pragma once

void DrawTitle();
