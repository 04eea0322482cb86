// The page's side of the game's program: the data folder's files kept in the page's IndexedDB,
// and the run's milestones to whoever drives the page (the page itself, or a test).
mergeInto(LibraryManager.library, {
  // Saved values. The program writes its data folder (/save, in memory) as it does natively; at
  // each frame's commit the folder's changed files go to IndexedDB in one strictly durable
  // transaction, so the store holds the old files or the new ones, whole, and the game hears
  // "saved" only once it is on the disk. One tab at a time saves (a Web Lock); another tab plays
  // without saving, says so on screen, and takes over when the saving tab closes. Every write
  // checks the stored generation first: a tab never writes over values newer than those it
  // stands on, it goes on from them instead.
  $runwayStore__deps: ['$FS'],
  $runwayStore__postset: 'Module[\'runwayStore\'] = runwayStore;' +
      'addOnPreRun(function() { runwayStore.start(); });',
  $runwayStore: {
    folder: '/save',
    lockName: 'runway-saves',
    db: null,          // the open database; null: nothing can be kept
    problem: '',       // why there is none
    holder: false,     // this tab saves
    generation: 0,     // the stored generation this tab's values stand on
    persisted: {},     // file name -> bytes, as the store holds them
    wanted: 0,         // the newest snapshot the program asked to keep
    settled: 0,        // the newest snapshot whose outcome the program was told
    writing: false,    // a transaction is under way
    again: false,      // more to write once it is over
    retry: null,       // the timer of the next try after a failure
    failing: false,    // the last write failed, and the player was told
    state: 'loading',  // what the page shows (onSaveState), for tests too

    // A name the data folder can hold; anything else stored is ignored with a warning.
    validName: function(name) {
      return typeof name === 'string' && name.length > 0 && name.length <= 255 && name !== '.' &&
          name !== '..' && name.indexOf('/') < 0 && name.indexOf('\0') < 0;
    },
    bytes: function(value) {
      if (typeof value === 'string') return new TextEncoder().encode(value);
      if (value instanceof Uint8Array) return value;
      if (value instanceof ArrayBuffer) return new Uint8Array(value);
      return null;
    },
    same: function(a, b) {
      if (!a || !b || a.length !== b.length) return false;
      for (var i = 0; i < a.length; ++i)
        if (a[i] !== b[i]) return false;
      return true;
    },
    tell: function(state, detail) {
      runwayStore.state = state;
      if (Module['onSaveState']) Module['onSaveState'](state, detail || '');
    },
    // The folder's files that are saved: not the lock, not a writer's temporary.
    readFolder: function() {
      var files = {};
      FS.readdir(runwayStore.folder).forEach(function(name) {
        if (name === '.' || name === '..' || name === 'lock' || name.indexOf('.tmp-') >= 0) return;
        var path = runwayStore.folder + '/' + name;
        if (FS.isFile(FS.stat(path).mode)) files[name] = FS.readFile(path);
      });
      return files;
    },
    writeFolder: function(files) {
      var store = runwayStore;
      var present = store.readFolder();
      for (var name in present)
        if (!(name in files)) FS.unlink(store.folder + '/' + name);
      for (name in files) FS.writeFile(store.folder + '/' + name, files[name]);
    },

    start: function() {
      var store = runwayStore;
      try {
        FS.mkdir(store.folder);
      } catch (e) {
      }
      addRunDependency('runway-saves');
      store.open()
          .then(function(db) {
            store.db = db;
            return store.read();
          })
          .then(function(stored) {
            store.writeFolder(stored.files);
            store.persisted = stored.files;
            store.generation = stored.generation;
          })
          .catch(function(e) {
            store.db = null;
            store.problem = (e && e.message) || String(e);
            err('runway: this browser does not let the game keep its progress (' + store.problem +
                '); this tab plays without saving');
            store.tell('unavailable', store.problem);
          })
          .then(function() { return store.lock(); })
          .then(function() { removeRunDependency('runway-saves'); });
    },
    open: function() {
      var store = runwayStore;
      return new Promise(function(resolve, reject) {
        if (typeof indexedDB === 'undefined') throw new Error('no IndexedDB');
        var request = indexedDB.open('runway', 1);
        request.onupgradeneeded = function() {
          var db = request.result;
          var files = db.createObjectStore('files');
          db.createObjectStore('meta').put(0, 'generation');
          store.migrate(files);
        };
        request.onsuccess = function() {
          var db = request.result;
          // Another page deletes the store or a newer version upgrades it: let it, and keep
          // nothing from now on.
          db.onversionchange = function() {
            db.close();
            store.db = null;
            store.problem = 'another page of the game replaced the store';
            store.tell('replaced');
          };
          resolve(db);
        };
        request.onerror = function() { reject(request.error); };
      });
    },
    // Progress kept by the builds that saved into local storage carries over, once, with the
    // store's making; the old copy is left where it is.
    migrate: function(files) {
      try {
        for (var i = 0; i < localStorage.length; ++i) {
          var key = localStorage.key(i);
          if (key.indexOf('runway/') !== 0) continue;
          var name = key.slice(7);
          if (!runwayStore.validName(name)) {
            err('runway: the stored item "' + key +
                '" of an earlier version is not a file the game keeps; left out');
            continue;
          }
          files.put(runwayStore.bytes(localStorage.getItem(key)), name);
        }
      } catch (e) {
        err('runway: the progress an earlier version kept could not be read (' + e + ')');
      }
    },
    // The stored files and generation, from one transaction.
    read: function() {
      var db = runwayStore.db;
      return new Promise(function(resolve, reject) {
        var tx = db.transaction(['files', 'meta'], 'readonly');
        var files = {}, generation = 0;
        tx.objectStore('files').openCursor().onsuccess = function(event) {
          var cursor = event.target.result;
          if (!cursor) return;
          var data = runwayStore.bytes(cursor.value);
          if (runwayStore.validName(cursor.key) && data) {
            files[cursor.key] = data;
          } else {
            err('runway: the stored item ' + JSON.stringify(String(cursor.key)) +
                ' is not a file the game keeps; ignored');
          }
          cursor.continue();
        };
        tx.objectStore('meta').get('generation').onsuccess = function(
            event) { generation = event.target.result || 0; };
        tx.oncomplete = function() { resolve({files: files, generation: generation}); };
        tx.onabort = function() { reject(tx.error); };
      });
    },
    // Answers once this tab knows whether it saves.
    lock: function() {
      var store = runwayStore;
      if (!store.db) return Promise.resolve();
      // Without Web Locks (a page not served securely) every tab saves; the generation check
      // still keeps each from writing over newer values.
      if (!navigator.locks) {
        store.holder = true;
        store.tell('saving');
        return Promise.resolve();
      }
      return new Promise(function(known) {
        navigator.locks
            .request(
                store.lockName, {ifAvailable: true},
                function(lock) {
                  if (!lock) {
                    store.tell('other-tab');
                    known();
                    store.waitForTurn();
                    return null;
                  }
                  store.holder = true;
                  store.tell('saving');
                  known();
                  return new Promise(function() {});  // held while the page lives
                })
            .catch(function(e) {
              err('runway: no lock between tabs (' + e + '); this tab saves');
              store.holder = true;
              known();
            });
      });
    },
    waitForTurn: function() {
      var store = runwayStore;
      navigator.locks.request(store.lockName, function() {
        store.holder = true;
        store.tell('taken-over');
        // When the other tab saved since this one read the store, this one goes on from what it
        // saved; else what this tab changed meanwhile is written now.
        store.read()
            .then(function(stored) {
              if (stored.generation !== store.generation) store.adopt(stored);
              store.write();
            })
            .catch(function(e) { store.failed(e); });
        return new Promise(function() {});
      });
    },

    // The program's outcome of every snapshot up to `serial`, once.
    settle: function(serial, error) {
      var store = runwayStore;
      if (serial <= store.settled) return;
      store.settled = serial;
      // Never inside the program's own call.
      Promise.resolve().then(function() {
        Module['ccall']('runway_saves_settled', null, ['number', 'string'], [serial, error]);
      });
    },
    commit: function(serial) {
      runwayStore.wanted = Math.max(runwayStore.wanted, serial);
      runwayStore.write();
    },
    write: function() {
      var store = runwayStore;
      if (store.writing) {
        store.again = true;
        return;
      }
      var serial = store.wanted;
      if (!store.db) {
        store.settle(
            serial, 'this browser does not let the game keep its progress (' + store.problem + ')');
        return;
      }
      if (!store.holder) {
        store.settle(serial, 'the game is open in another tab, which saves the progress');
        return;
      }
      clearTimeout(store.retry);
      store.retry = null;
      var files = store.readFolder();
      var changed = Object.keys(files).filter(function(
          name) { return !store.same(files[name], store.persisted[name]); });
      var removed =
          Object.keys(store.persisted).filter(function(name) { return !(name in files); });
      if (!changed.length && !removed.length) {
        store.settle(serial, '');
        return;
      }
      store.writing = true;
      var newer = false;
      var tx;
      try {
        tx = store.db.transaction(['files', 'meta'], 'readwrite', {durability: 'strict'});
      } catch (e) {
        store.writing = false;
        store.failed(e);
        return;
      }
      var meta = tx.objectStore('meta');
      meta.get('generation').onsuccess = function(event) {
        var generation = event.target.result || 0;
        if (generation !== store.generation) {
          newer = true;
          tx.abort();
          return;
        }
        try {
          var stored = tx.objectStore('files');
          changed.forEach(function(name) { stored.put(files[name], name); });
          removed.forEach(function(name) { stored.delete(name); });
          meta.put(generation + 1, 'generation');
        } catch (e) {
          tx.abort();
        }
      };
      tx.oncomplete = function() {
        store.writing = false;
        store.generation += 1;
        store.persisted = files;
        store.settle(serial, '');
        if (store.failing) {
          store.failing = false;
          store.tell('saved-again');
        }
        if (store.again) {
          store.again = false;
          store.write();
        }
      };
      tx.onabort = function() {
        store.writing = false;
        store.again = false;
        if (newer) {
          store.settle(store.wanted, 'another tab saved newer progress first');
          store.read()
              .then(function(stored) {
                store.adopt(stored);
                store.tell('adopted');
              })
              .catch(function(e) { store.failed(e); });
        } else {
          store.failed(tx.error);
        }
      };
    },
    // The store is unchanged (a transaction either commits whole or not at all); the values stay
    // in memory and go again shortly, at the next change, or when the page is hidden.
    failed: function(error) {
      var store = runwayStore;
      var full = error && error.name === 'QuotaExceededError';
      var why = full ? 'the browser\'s storage is full' :
                       'the browser could not store it: ' + ((error && error.message) || error);
      err('runway: progress not saved (' + why + '); it is kept in this tab and saved again ' +
          'as soon as it can be');
      store.settle(store.wanted, why);
      store.failing = true;
      store.tell(full ? 'full' : 'failed', why);
      store.retry = setTimeout(function() { store.write(); }, 5000);
    },
    // Another tab saved after this one read the store: this one goes on from what it saved and
    // never writes over it (what this tab played without saving is dropped).
    adopt: function(stored) {
      var store = runwayStore;
      store.writeFolder(stored.files);
      store.persisted = stored.files;
      store.generation = stored.generation;
      Module['ccall']('runway_saves_reload', null, [], []);
      err('runway: another tab saved newer progress; this tab goes on from it');
    },
    // For tests: the stored files as text.
    stored: function() {
      return runwayStore.read().then(function(stored) {
        var out = {};
        for (var name in stored.files) out[name] = new TextDecoder().decode(stored.files[name]);
        return out;
      });
    },
  },
  runway_page_commit__deps: ['$runwayStore'],
  runway_page_commit: function(serial) { runwayStore.commit(serial); },
  runway_page_persist__deps: ['$runwayStore'],
  runway_page_persist: function() { runwayStore.write(); },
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
