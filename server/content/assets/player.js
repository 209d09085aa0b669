// The player page: plays the channel's stream, retries a dropped one, and offers
// play/pause, mute and volume. Its settings come from the page's JSON block.
(function(){
  var cfg = JSON.parse(document.getElementById('player-config').textContent);
  var el = document.getElementById('media');
  var body = document.body;
  var box = document.getElementById('msg'), boxT = box.querySelector('.t'), boxS = box.querySelector('.s');
  var unmute = document.getElementById('unmute');
  var playBtn = document.getElementById('playpause'), muteBtn = document.getElementById('mute');
  var volume = document.getElementById('volume');
  var hls = null, ts = null, attempt = 0, retryTimer = null, countdown = null;
  var lastTime = -1, lastProgress = Date.now(), startedAt = Date.now();
  // userPaused: the element was paused by the user, from the page's controls or
  // from the desktop's (those pause the element directly); resetting: the page
  // itself is taking the element down.
  var everPlayed = false, userPaused = false, resetting = false, wasWaiting = false, kind = cfg.kind;
  // Seconds without progress before a playing stream counts as dropped; a start
  // counts as failed after 15 s in which no data arrived, and after 45 s in any
  // case (a machine under load may take a while to get going).
  var STALL_MS = 8000, START_MS = 15000, START_MAX_MS = 45000;
  // A stream that brings no data for GAP_MS while less than AHEAD_S
  // seconds are left to play has lost its connection: the engine would keep
  // asking its origin several times a second and play on only by luck, so the
  // page takes over with its own, slower retries. A start whose data stopped
  // coming before it could play counts as dropped after twice that.
  var GAP_MS = 2500, AHEAD_S = 2;
  var dataAt = Date.now();
  // State for anyone who looks from outside (and for tests driving the page).
  // A provider's address that holds a password, or a stream that needs headers
  // of its own, comes through the server's relay from the start, by the
  // channel's id: the page never sees such an address.
  var state = window.zavrekPlayer = { state: 'loading', attempts: 0, error: '', live: false, buffering: false, restarts: 0, relayed: String(cfg.url).indexOf('/relay?') === 0 };

  function set(name) { state.state = name; }
  // What the engine cannot decode goes to the server's conversion (player-convert.js).
  var conv = window.zavrekConvert ? window.zavrekConvert({ el: el, state: state, radio: body.classList.contains('audio'),
    restart: function(url){ stopRetry(); cfg.url = url; cfg.kind = kind = 'mpegts'; attempt = 0; cleanup(); start(); },
    halt: function(title, sub, extra){ stopRetry(); cleanup(); set('unsupported'); body.classList.remove('on');
      show(title, sub, true); if (extra) box.appendChild(extra); } }) : null;
  function stopRetry() {
    if (retryTimer) { clearTimeout(retryTimer); clearInterval(countdown); retryTimer = null; }
  }
  // A host that sends no CORS headers cannot be read by this page's scripts
  // (hls.js, mpegts.js, the probe): the browser reports status 0, as for a host
  // that does not answer. Before anything played, the stream is then taken once
  // through the server's relay, which reads it same-site; every retry after that
  // goes through the relay too.
  function toRelay() {
    if (!cfg.relay || state.relayed || everPlayed) return false;
    state.relayed = true; cfg.url = cfg.relay;
    cleanup(); start();
    return true;
  }
  function ahead() {
    var b = el.buffered;
    return b && b.length ? b.end(b.length - 1) - el.currentTime : 0;
  }
  function show(title, sub, failed) {
    boxT.textContent = title; boxS.textContent = sub || '';
    box.classList.toggle('fail', !!failed); box.classList.remove('hidden');
  }
  function buffering(on) {
    state.buffering = on; body.classList.toggle('buffering', on);
  }
  function live(on) {
    state.live = on; body.classList.toggle('onair', on);
  }
  function cleanup() {
    if (hls) { try { hls.destroy(); } catch (e) {} hls = null; }
    // The element first: unloading with it attached pauses it, which would read as
    // the user's pause once the event arrives.
    if (ts) { var t = ts; ts = null; try { t.detachMediaElement(); t.destroy(); } catch (e) {} }
    resetting = true;
    el.removeAttribute('src');
    try { el.load(); } catch (e) {}
    resetting = false;
    buffering(false);
  }
  function play() {
    if (userPaused) return;
    var p = el.play();
    if (p && p.catch) p.catch(function(e){
      if (e && e.name === 'NotAllowedError') {
        el.muted = true; el.play().catch(function(){});
        unmute.style.display = 'block';
      }
    });
  }
  // Said once, no retry: the same stream will not decode on the next attempt.
  function unsupported(reason) {
    if (conv && conv.unsupported(reason)) return;
    stopRetry();
    cleanup();
    set('unsupported'); state.error = String(reason);
    body.classList.remove('on');
    show(cfg.texts.unsupported, cfg.texts.unsupportedWhy, true);
  }
  // Retries back off 1, 2, 4, then every 8 seconds, forever: a dropped stream
  // costs its origin no more than a request every few seconds, and one that
  // comes back plays again within seconds, without a click.
  function fail(reason) {
    if (retryTimer || state.state === 'unsupported') return;
    cleanup();
    attempt++;
    set('retrying'); state.attempts = attempt; state.error = String(reason);
    body.classList.remove('on');
    var left = Math.min(8, Math.pow(2, attempt - 1));
    var text = function(){ return cfg.texts.retry.replace('%s', left).replace('%n', attempt); };
    show(cfg.texts.failed, text(), true);
    countdown = setInterval(function(){ if (left > 1) { left--; boxS.textContent = text(); } }, 1000);
    retryTimer = setTimeout(function(){
      retryTimer = null; clearInterval(countdown); state.restarts++;
      if (conv) cfg.url = conv.retryAddress() || cfg.url;
      start();
    }, left * 1000);
    if (conv) conv.dropped();
  }
  // hls.js recovery as its documentation describes: a media error is first
  // recovered in place, then once more after swapping the audio codec; a third,
  // and every fatal network error after hls.js's own retries, restarts it all.
  function startHls() {
    var policy = function(ttfb, load, retries) {
      return { default: { maxTimeToFirstByteMs: ttfb, maxLoadTimeMs: load,
        timeoutRetry: { maxNumRetry: 1, retryDelayMs: 500, maxRetryDelayMs: 2000 },
        errorRetry: { maxNumRetry: retries, retryDelayMs: 1000, maxRetryDelayMs: 4000 } } };
    };
    hls = new window.Hls({ enableWorker: true, liveSyncDurationCount: 3, liveMaxLatencyDurationCount: 8,
      manifestLoadPolicy: policy(5000, 8000, 1), playlistLoadPolicy: policy(5000, 8000, 2),
      fragLoadPolicy: policy(6000, 10000, 2) });
    var recovered = 0;
    hls.on(window.Hls.Events.ERROR, function(ev, data){
      if (!data) return;
      // hls.js cannot read the stream's segments (HEVC in MPEG-TS): the server can.
      if (data.details === 'fragParsingError' && !everPlayed && conv && conv.unsupported('hls:' + data.details)) return;
      if (data.details === 'manifestIncompatibleCodecsError' || data.details === 'bufferAddCodecError' ||
          data.details === 'bufferIncompatibleCodecsError') { unsupported('hls:' + data.details); return; }
      if (!data.fatal) return;
      if (data.type === window.Hls.ErrorTypes.MEDIA_ERROR && recovered < 2) {
        if (recovered === 1) hls.swapAudioCodec();
        recovered++;
        hls.recoverMediaError();
        return;
      }
      if (data.type === window.Hls.ErrorTypes.NETWORK_ERROR && !(data.response && data.response.code) && toRelay()) return;
      fail('hls:' + data.type + ':' + data.details);
    });
    hls.on(window.Hls.Events.LEVEL_LOADED, function(ev, data){ live(!!(data && data.details && data.details.live)); });
    hls.on(window.Hls.Events.MANIFEST_PARSED, play);
    if (conv) hls.on(window.Hls.Events.BUFFER_CODECS, function(ev, data){
      conv.tracks(data, !!(hls.audioTracks && hls.audioTracks.length));
    });
    hls.on(window.Hls.Events.FRAG_LOADED, function(){ dataAt = Date.now(); });
    if (window.zavrekTracks) window.zavrekTracks.hls(hls, el);
    hls.loadSource(cfg.url);
    hls.attachMedia(el);
  }
  // A raw MPEG-TS stream (what most IPTV ".ts" addresses send) through mpegts.js,
  // which rewraps it for Media Source Extensions: the engine has no MPEG-TS of its
  // own. Its errors retry as any other; a codec the engine cannot decode is said so.
  function startTs() {
    var m = window.mpegts;
    if (!m || !m.getFeatureList().mseLivePlayback) { unsupported('no mpegts'); return; }
    live(true);
    ts = m.createPlayer({ type: 'mpegts', isLive: true, url: cfg.url },
      { enableWorker: false, liveBufferLatencyChasing: true, liveBufferLatencyMaxLatency: 6,
        liveBufferLatencyMinRemain: 1.5, lazyLoad: false, autoCleanupSourceBuffer: true });
    var player = ts;
    if (window.zavrekTracks) window.zavrekTracks.other(ts, el);
    ts.on(m.Events.MEDIA_INFO, function(info){
      // With a conversion at hand, it judges each codec as mpegts.js hands it on.
      if (conv) { conv.mediaInfo(info); return; }
      // The stream's codecs, as the MP4 that mpegts.js makes of them.
      var type = info && info.mimeType && info.mimeType.replace(/^[^;]*/, 'video/mp4');
      if (type && window.MediaSource && !window.MediaSource.isTypeSupported(type))
        unsupported('mpegts:' + type);
    });
    ts.on(m.Events.STATISTICS_INFO, function(){ dataAt = Date.now(); });
    ts.on(m.Events.ERROR, function(type, details, info){
      if (player !== ts) return;
      if (details === m.ErrorDetails.MEDIA_CODEC_UNSUPPORTED ||
          details === m.ErrorDetails.MEDIA_FORMAT_UNSUPPORTED) { unsupported('mpegts:' + details); return; }
      // The engine refused a codec before anything played ("addSourceBuffer ... unsupported").
      if (details === m.ErrorDetails.MEDIA_MSE_ERROR && !everPlayed && conv &&
          conv.unsupported('mpegts:mse:' + (info && info.msg))) return;
      if (type === m.ErrorTypes.NETWORK_ERROR && details === m.ErrorDetails.NETWORK_EXCEPTION && toRelay()) return;
      fail('mpegts:' + type + ':' + details + (info && info.code ? ':' + info.code : ''));
    });
    ts.attachMediaElement(el);
    ts.load();
    play();
  }
  function startWith(k) {
    kind = k;
    if (k === 'hls') {
      if (window.Hls && window.Hls.isSupported()) startHls();
      else if (el.canPlayType('application/vnd.apple.mpegurl')) { el.src = cfg.url; play(); }
      else unsupported('no hls');
    } else if (k === 'mpegts') {
      startTs();
    } else {
      el.src = cfg.url; play();
    }
  }
  // An address without a telling extension: its content type decides.
  function probeKind(done) {
    var ctl = window.AbortController ? new AbortController() : null;
    fetch(cfg.url, { cache: 'no-store', signal: ctl ? ctl.signal : undefined }).then(function(r){
      var t = (r.headers.get('content-type') || '').toLowerCase().split(';')[0].trim();
      if (ctl) ctl.abort();
      if (!r.ok) { done(null, 'http ' + r.status); return; }
      // A server that does not know the type says "octet-stream" or nothing; a
      // ".ts" address is then taken at its word.
      var tsName = /\.ts($|[?#])/i.test(cfg.url);
      done(t.indexOf('mpegurl') >= 0 ? 'hls'
        : t === 'video/mp2t' || (tsName && (t === '' || t === 'application/octet-stream')) ? 'mpegts'
        : 'video');
    }).catch(function(){
      if (toRelay()) return;
      done(/\.m3u8?($|\?)/i.test(cfg.url) ? 'hls' : /\.ts($|[?#])/i.test(cfg.url) ? 'mpegts' : 'video');
    });
  }
  function start() {
    set('loading');
    show(cfg.texts.loading, '', false);
    lastProgress = startedAt = dataAt = Date.now(); lastTime = -1; wasWaiting = false;
    if (cfg.kind === 'probe' && !everPlayed) {
      probeKind(function(k, why){ if (state.state !== 'loading') return; if (k) startWith(k); else fail(why); });
    } else {
      startWith(kind === 'probe' ? 'video' : kind);
    }
  }

  el.addEventListener('playing', function(){
    attempt = 0; everPlayed = true;
    set('playing'); buffering(false); box.classList.add('hidden'); body.classList.add('on');
    // Back from a stall on a live stream: to the live edge, not minutes behind.
    if (wasWaiting && hls && state.live && hls.liveSyncPosition && el.currentTime < hls.liveSyncPosition - 6)
      el.currentTime = hls.liveSyncPosition;
    wasWaiting = false;
  });
  function onWaiting() {
    if (state.state !== 'playing' && state.state !== 'buffering') return;
    set('buffering'); buffering(true); wasWaiting = true;
  }
  el.addEventListener('waiting', onWaiting);
  el.addEventListener('progress', function(){ dataAt = Date.now(); });
  el.addEventListener('stalled', onWaiting);
  // An endless stream stays live when a dropped connection gives it an end.
  el.addEventListener('durationchange', function(){ if (!hls && !ts && el.duration === Infinity) live(true); });
  el.addEventListener('timeupdate', function(){
    if (el.currentTime !== lastTime) {
      lastTime = el.currentTime; lastProgress = Date.now();
      if (state.state === 'buffering') { set('playing'); buffering(false); }
    }
  });
  el.addEventListener('error', function(){
    // Under mpegts.js the source is its own; what broke there is retried.
    if (ts) { fail('mpegts:media:' + (el.error ? el.error.code : 0)); return; }
    if (hls || !el.getAttribute('src')) return;
    var code = el.error ? el.error.code : 0;
    // Code 4 also stands for an address that failed to load; a stream that never
    // played and whose address answers fine really is of a format we cannot play.
    if (code === 4 && !everPlayed) {
      fetch(el.getAttribute('src'), { method: 'HEAD', cache: 'no-store' }).then(function(r){
        if (r.ok) unsupported('media:4'); else fail('media:4 http ' + r.status);
      }).catch(function(){ fail('media:' + code); });
      cleanup(); set('loading');
      return;
    }
    fail('media:' + code);
  });
  el.addEventListener('ended', function(){
    // A recording starts over, so a sample or VOD channel behaves like a live one;
    // a live stream that ends has dropped.
    if (state.live || hls || ts) { fail('ended'); return; }
    try { el.currentTime = 0; } catch (e) {}
    play();
  });
  // A pause nobody on the page asked for came from the desktop: it is the user's
  // as well, and a stream held still on purpose is not a dropped one.
  el.addEventListener('pause', function(){
    if (!resetting && !el.ended) userPaused = true;
    body.classList.add('paused'); playBtn.textContent = '\u25B6';
  });
  el.addEventListener('play', function(){
    userPaused = false; lastProgress = Date.now();
    // Resumed after a while on a live stream: to the live edge, as the page's own button does.
    if (state.live && hls && hls.liveSyncPosition && el.currentTime < hls.liveSyncPosition - 6)
      el.currentTime = hls.liveSyncPosition;
    body.classList.remove('paused'); playBtn.textContent = '\u275A\u275A';
  });

  // Watchdog: a start that takes too long and a stream that stops moving both
  // count as failed.
  setInterval(function(){
    if (userPaused) return;
    var now = Date.now();
    var quiet = now - dataAt, running = state.state === 'playing' || state.state === 'buffering';
    // Still loading (a finished download is idle) yet nothing arrives.
    // (mpegts.js keeps a live stream's buffer short on purpose: it has its own retries.)
    var starved = !hls && !ts && el.networkState === el.NETWORK_LOADING && quiet > GAP_MS && ahead() < AHEAD_S;
    if (conv && state.state === 'playing' && conv.playing((now - startedAt) / 1000)) return;
    if (state.state === 'loading' && (quiet > START_MS || now - startedAt > START_MAX_MS ||
        (starved && dataAt > startedAt && quiet > 2 * GAP_MS))) fail('timeout');
    else if (running && starved) fail('no data');
    else if (running && now - lastProgress > STALL_MS) fail('stalled');
  }, 1000);

  // Controls: play/pause, mute, volume (remembered across channels), keys.
  function setVolume(v) {
    v = Math.max(0, Math.min(1, Math.round(v * 100) / 100));
    el.volume = v; volume.value = v;
    try { localStorage.setItem('zavrek.volume', String(v)); } catch (e) {}
  }
  function setMuted(m) {
    el.muted = m; muteBtn.textContent = m ? '\u2715' : '\u266A';
    if (!m) unmute.style.display = 'none';
    try { localStorage.setItem('zavrek.muted', m ? '1' : '0'); } catch (e) {}
  }
  function togglePlay() {
    if (el.paused) {
      userPaused = false;
      if (state.live && hls && hls.liveSyncPosition) el.currentTime = hls.liveSyncPosition;
      if (state.state === 'playing' || state.state === 'buffering') play(); else if (!retryTimer) start();
    } else {
      userPaused = true; el.pause();
    }
  }
  try {
    var saved = parseFloat(localStorage.getItem('zavrek.volume'));
    if (!isNaN(saved)) setVolume(saved);
    if (localStorage.getItem('zavrek.muted') === '1') setMuted(true);
  } catch (e) {}
  playBtn.addEventListener('click', togglePlay);
  muteBtn.addEventListener('click', function(){ setMuted(!el.muted); });
  volume.addEventListener('input', function(){ setVolume(parseFloat(volume.value)); if (el.muted) setMuted(false); });
  unmute.addEventListener('click', function(){ setMuted(false); });
  document.addEventListener('keydown', function(e){
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key === ' ' || e.code === 'Space') { if (e.target !== playBtn) togglePlay(); }
    else if (e.key === 'm' || e.key === 'M') setMuted(!el.muted);
    else if (e.key === 'ArrowUp') setVolume(el.volume + 0.1);
    else if (e.key === 'ArrowDown') setVolume(el.volume - 0.1);
    else return;
    e.preventDefault();
  });
  // Now and next from the programme guide, moved on as programmes end.
  (function(){
    var shows = cfg.guide || [], line = document.getElementById('programme');
    if (!line || !shows.length) return;
    function clock(ms) {
      var d = new Date(ms);
      return ('0' + d.getHours()).slice(-2) + ':' + ('0' + d.getMinutes()).slice(-2);
    }
    function show() {
      var now = Date.now();
      var next = shows.filter(function(p){ return p[1] > now; });
      if (!next.length) { line.textContent = ''; return; }
      var text = (next[0][0] <= now ? '' : clock(next[0][0]) + ' ') + next[0][2];
      if (next[1]) text += '  \u2022  ' + clock(next[1][0]) + ' ' + next[1][2];
      line.textContent = text;
      setTimeout(show, Math.max(1000, next[0][1] - now + 500));
    }
    show();
  })();
  start();
})();
