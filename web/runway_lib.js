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
  // Sound: a script processor asks the game's mixer for frames. Making an audio context takes a
  // while (over 100 ms in headless Chromium), so it is made after the first frame is drawn, or by
  // the first gesture if that comes sooner; browsers start it only after a gesture, so every
  // gesture resumes it until it runs. The mixer learns the context's rate when it is made.
  runway_audio_open: function(backend) {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    // peak: the loudest sample so far, for a test to hear the game.
    var audio = Module['runwayAudio'] = {context: null, node: null, peak: 0, backend: backend};
    var start = function() {
      if (audio.context || !audio.backend) return;
      audio.context = new Context();
      var frames = 2048;
      audio.node = audio.context.createScriptProcessor(frames, 0, 2);
      audio.node.onaudioprocess = function(event) {
        var left = event.outputBuffer.getChannelData(0);
        var right = event.outputBuffer.getChannelData(1);
        if (!audio.backend) return;
        var at = Module['_runway_audio_mix'](audio.backend, frames) >> 2;
        var peak = audio.peak;
        for (var i = 0; i < frames; ++i) {
          left[i] = HEAPF32[at + 2 * i];
          right[i] = HEAPF32[at + 2 * i + 1];
          peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
        }
        audio.peak = peak;
      };
      audio.node.connect(audio.context.destination);
      Module['_runway_audio_rate'](audio.backend, audio.context.sampleRate | 0);
    };
    var gesture = function() {
      start();
      if (audio.context && audio.context.state !== 'running') audio.context.resume();
    };
    ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function(kind) {
      document.addEventListener(kind, gesture, true);
    });
    // The game's first frame is the next animation frame; the context comes in the task after it.
    requestAnimationFrame(function() { setTimeout(start, 0); });
    return 1;
  },
  runway_audio_close: function() {
    var audio = Module['runwayAudio'];
    if (!audio) return;
    audio.backend = 0;
    if (audio.node) {
      audio.node.disconnect();
      audio.node = null;
    }
  },
  // Text: the game's font files as faces of the page, and lines the game cannot shape itself
  // drawn by the canvas's text into a coverage bitmap for its glyph atlas.
  $runwayText: {faces: [], context: null},
  $runwayTextContext__deps: ['$runwayText'],
  $runwayTextContext: function(text, pixelSize) {
    if (!runwayText.context) {
      // A canvas of the document, not in it: it draws with the document's fonts.
      runwayText.context = document.createElement('canvas').getContext('2d',
                                                                       {willReadFrequently: true});
    }
    var context = runwayText.context;
    context.font = pixelSize + 'px ' + (runwayText.faces.join(', ') || 'sans-serif');
    // A line's direction is that of its first letter, as the native layout takes it.
    var letter = text.match(/\p{L}/u);
    var rtl = letter && /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}]/u.test(letter[0]);
    context.direction = rtl ? 'rtl' : 'ltr';
    context.textAlign = 'left';
    context.textBaseline = 'alphabetic';
    context.fillStyle = '#fff';
    return context;
  },
  runway_text_face__deps: ['$FS', '$runwayText'],
  runway_text_face: function(index, path, sizeAdjust) {
    var file = UTF8ToString(path);
    var family = 'runway-text-' + index;
    try {
      var face = new FontFace(family, FS.readFile(file),
                              {sizeAdjust: (sizeAdjust * 100).toFixed(4) + '%'});
      document.fonts.add(face);
      if (face.status !== 'loaded') err('runway: the font ' + file + ' is ' + face.status);
    } catch (e) {
      err('runway: the font ' + file + ' is not the page\'s: ' + e);
    }
    runwayText.faces[index] = '"' + family + '"';
  },
  runway_text_measure__deps: ['$runwayTextContext'],
  runway_text_measure: function(text, pixelSize, metrics) {
    var line = UTF8ToString(text);
    var m = runwayTextContext(line, pixelSize).measureText(line);
    var at = metrics >> 2;
    HEAPF32[at] = m.width;
    HEAPF32[at + 1] = m.actualBoundingBoxLeft;
    HEAPF32[at + 2] = m.actualBoundingBoxRight;
    HEAPF32[at + 3] = m.actualBoundingBoxAscent;
    HEAPF32[at + 4] = m.actualBoundingBoxDescent;
  },
  runway_text_draw__deps: ['$runwayTextContext', '$runwayText'],
  runway_text_draw: function(text, pixelSize, left, top, w, h, pixels) {
    var line = UTF8ToString(text);
    var context = runwayText.context;
    if (!context || context.canvas.width < w || context.canvas.height < h) {
      runwayTextContext(line, pixelSize);  // made, to be sized
      context = runwayText.context;
      // A larger canvas forgets its settings: they are set again below.
      context.canvas.width = Math.max(context.canvas.width, w);
      context.canvas.height = Math.max(context.canvas.height, h);
    }
    context = runwayTextContext(line, pixelSize);
    context.clearRect(0, 0, w, h);
    context.fillText(line, -left, -top);
    var data = context.getImageData(0, 0, w, h).data;
    for (var i = 0, n = w * h; i < n; ++i) HEAPU8[pixels + i] = data[4 * i + 3];
  },
  runway_page_ended: function(reason, code, message) {
    if (Module['onEnded']) Module['onEnded'](UTF8ToString(reason), code, UTF8ToString(message));
  },
  runway_page_first_frame: function(ms) {
    if (Module['onFirstFrame']) Module['onFirstFrame'](ms);
  },
});
