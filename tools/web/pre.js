// Runs inside the page's module before the game starts.

// The user folder (SDL's preference path lies under /libsdl) lives in IndexedDB: read in before main(),
// written back after every save the game makes (Module.quillPersist, called by the file writer).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('quill-user-files');
  FS.syncfs(true, function (err) {
    if (err) console.warn('[files] could not read the saved files: ' + err);
    removeRunDependency('quill-user-files');
  });
});

(function () {
  var busy = false, again = false;
  // Coalesced: a save during a write-back is written by one more write-back when that one ends.
  Module.quillPersist = function () {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      busy = false;
      if (err) console.warn('[files] could not store the saved files: ' + err);
      else Module.quillPersisted = (Module.quillPersisted || 0) + 1;
      if (again) { again = false; Module.quillPersist(); }
    });
  };
})();

// Browsers start Web Audio suspended until the page is touched, clicked or typed into.
(function () {
  function resume() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
    if (ctx && ctx.state === 'running') {
      ['pointerdown', 'touchstart', 'keydown'].forEach(function (t) {
        window.removeEventListener(t, resume, true);
      });
    }
  }
  ['pointerdown', 'touchstart', 'keydown'].forEach(function (t) {
    window.addEventListener(t, resume, true);
  });
})();
