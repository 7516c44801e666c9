// The page's side of page.h, for emscripten's linker (--js-library): each
// function hands over to the page object the page gave the program when it
// started it (Module.page, in index.html).
mergeInto(LibraryManager.library, {
  PageHasCanvas: function () {
    return Module.page.hasCanvas() ? 1 : 0;
  },
  PageOpenPicture: function () {
    Module.page.openPicture();
  },
  PageClosePicture: function () {
    Module.page.closePicture();
  },
  PagePictureSize: function (width, height) {
    var size = Module.page.pictureSize();
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
  },
  PageShowPicture: function (pixels, width, height) {
    Module.page.showPicture(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
  },
  PageRefreshes: function () {
    return Module.page.refreshes();
  },
  PageNextKey: function () {
    return Module.page.nextKey();
  },
  WaitForPage__deps: ['$Asyncify'],
  WaitForPage: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.wait(ms, wakeUp);
    });
  },
  PageClockMs: function () {
    return Module.page.clock();
  },
  PageTimeOfDay: function (time) {
    var now = new Date();
    HEAPU8[time] = now.getHours();
    HEAPU8[time + 1] = now.getMinutes();
    HEAPU8[time + 2] = now.getSeconds();
    HEAPU8[time + 3] = Math.floor(now.getMilliseconds() / 10);
  },
  PageEndRun: function (status, screen, colours, cells, cursorColumn, cursorRow) {
    Module.page.endRun(status, HEAPU8.slice(screen, screen + 720 * 400),
                       HEAPU32.slice(colours >> 2, (colours >> 2) + 16),
                       HEAPU16.slice(cells >> 1, (cells >> 1) + 80 * 25), cursorColumn, cursorRow);
    // The program's stack goes: nothing of the run is left to return to.
    throw Module.page.ended;
  },
  PageTakeDump: function (bytes, length) {
    Module.page.takeDump(HEAPU8.slice(bytes, bytes + length));
  },
});
