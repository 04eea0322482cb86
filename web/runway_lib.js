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
  // Sound: a script processor asks the game's mixer for frames. Browsers start audio only after
  // a gesture, so the context resumes on the first tap.
  runway_audio_open: function(backend) {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var audio = Module['runwayAudio'];
    if (!audio) {
      // peak: the loudest sample so far, for a test to hear the game.
      audio = Module['runwayAudio'] = {context: new Context(), node: null, peak: 0};
      var resume = function() {
        if (audio.context.state !== 'running') audio.context.resume();
      };
      ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function(kind) {
        document.addEventListener(kind, resume, true);
      });
    }
    if (audio.node) audio.node.disconnect();
    var frames = 2048;
    audio.node = audio.context.createScriptProcessor(frames, 0, 2);
    audio.node.onaudioprocess = function(event) {
      var left = event.outputBuffer.getChannelData(0);
      var right = event.outputBuffer.getChannelData(1);
      var at = Module['_runway_audio_mix'](backend, frames) >> 2;
      var peak = audio.peak;
      for (var i = 0; i < frames; ++i) {
        left[i] = HEAPF32[at + 2 * i];
        right[i] = HEAPF32[at + 2 * i + 1];
        peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
      }
      audio.peak = peak;
    };
    audio.node.connect(audio.context.destination);
    return audio.context.sampleRate | 0;
  },
  runway_audio_close: function() {
    var audio = Module['runwayAudio'];
    if (audio && audio.node) {
      audio.node.disconnect();
      audio.node = null;
    }
  },
  runway_page_ended: function(reason, code, message) {
    if (Module['onEnded']) Module['onEnded'](UTF8ToString(reason), code, UTF8ToString(message));
  },
  runway_page_first_frame: function(ms) {
    if (Module['onFirstFrame']) Module['onFirstFrame'](ms);
  },
});
