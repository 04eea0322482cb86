// The page's side of the game's program: saved values into local storage, and the run's
// milestones to whoever drives the page (the page itself, or a test).
mergeInto(LibraryManager.library, {
  runway_page_save__deps: ['$FS'],
  runway_page_save: function() {
    // Local storage is written at once, so a reload right after a save keeps it.
    try {
      var dir = '/save';
      FS.readdir(dir).forEach(function(name) {
        if (name === '.' || name === '..') return;
        var path = dir + '/' + name;
        if (FS.isDir(FS.stat(path).mode)) return;
        localStorage.setItem('runway/' + name, FS.readFile(path, {encoding: 'utf8'}));
      });
    } catch (e) {
      err('runway: saved values could not be kept in local storage: ' + e);
    }
  },
  runway_page_ended: function(reason, code, message) {
    if (Module['onEnded']) Module['onEnded'](UTF8ToString(reason), code, UTF8ToString(message));
  },
  runway_page_first_frame: function(ms) {
    if (Module['onFirstFrame']) Module['onFirstFrame'](ms);
  },
});
