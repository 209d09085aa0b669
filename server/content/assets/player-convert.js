// Streams the web engine cannot decode (AC-3, E-AC-3 or DTS sound, MPEG-2 or
// HEVC pictures) are handed to the server, which converts only what must be
// converted and sends an endless MPEG-TS back. The player asks this script when
// a stream fails to decode; a stream the engine plays itself never comes here.
// Its settings come from the page's "convert-config" block.
(function(){
  var node = document.getElementById('convert-config');
  if (!node) return;
  var cfg = JSON.parse(node.textContent);

  window.zavrekConvert = function(api) {
    var el = api.el, state = api.state;
    var token = '', active = false, halted = false, poll = null, info0 = null;
    state.converted = false; state.conversion = '';

    // As mpegts.js hands a codec to the engine: MPEG audio in a buffer of its own.
    function supported(codec) {
      return !!(window.MediaSource && codec && window.MediaSource.isTypeSupported(
        codec === 'mp3' ? 'audio/mpeg' : 'video/mp4; codecs="' + codec + '"'));
    }
    function freshToken() {
      var bytes = new Uint8Array(12), out = '';
      window.crypto.getRandomValues(bytes);
      for (var i = 0; i < bytes.length; i++) out += ('0' + bytes[i].toString(16)).slice(-2);
      return out;
    }
    // Each start of a conversion gets its own token: the server's word on how it
    // ended is asked for by it.
    function address() {
      stop();
      token = freshToken();
      return cfg.convert + '&k=' + token;
    }
    // The conversion ends with the page, whatever the engine does with its
    // connection (it may keep a left page's streams open for a while).
    function stop() {
      if (token) fetch('/convert/stop?k=' + token, { cache: 'no-store', keepalive: true }).catch(function(){});
    }
    window.addEventListener('pagehide', stop);
    function begin(reason) {
      if (active || halted) return false;
      active = true; state.converted = true; state.conversion = 'starting'; state.convertReason = String(reason);
      // A conversion comes as raw MPEG-TS, for HLS channels too: their page has
      // no mpegts.js until one is needed.
      if (window.mpegts) api.restart(address());
      else {
        var s = document.createElement('script');
        s.src = '/vendor/mpegts.js';
        s.onload = s.onerror = function(){ api.restart(address()); };
        document.head.appendChild(s);
      }
      watch();
      return true;
    }
    // The server judges a conversion over its first seconds (HEVC that this
    // machine cannot keep up with): asked every second for a while, so the
    // viewer learns it within seconds, not after the stream timed out.
    function watch() {
      clearInterval(poll);
      var n = 0;
      poll = setInterval(function(){ if (++n > 20) clearInterval(poll); ask(); }, 1000);
    }
    function externalButton() {
      if (!cfg.external) return null;
      var b = document.createElement('button');
      b.type = 'button'; b.id = 'external'; b.textContent = cfg.texts.external;
      b.addEventListener('click', function(){
        // The program opens the player: the page only says which stream, by the
        // address it plays, which holds no password.
        document.dispatchEvent(new CustomEvent('zavrek-player-answer', { detail: JSON.stringify({
          op: 'external', url: new URL(cfg.external, window.location.href).href }) }));
      });
      return b;
    }
    function ask() {
      if (!token) return;
      var asked = token;
      fetch('/convert/status?k=' + asked, { cache: 'no-store' }).then(function(r){ return r.json(); }).then(function(s){
        if (asked !== token || halted) return;
        state.conversion = s.state;
        if (!s.final) return;
        clearInterval(poll); halted = true;
        if (s.state === 'slow') {
          state.codec = s.codec;
          api.halt(cfg.texts.slowTitle, cfg.texts.slow.replace('%s', s.codec), externalButton());
        } else if (s.state === 'busy') {
          api.halt(cfg.texts.busy, '', null);
        } else {
          api.halt(cfg.texts.unusable, '', externalButton());
        }
      }).catch(function(){});
    }
    return {
      // The player's word that the stream cannot be decoded: true when a
      // conversion takes over.
      unsupported: function(reason) { return begin(reason); },
      // What mpegts.js found: a picture or sound the engine lacks is converted,
      // and so is a television stream whose picture mpegts.js cannot read at all
      // (MPEG-2: it leaves such a stream out and reports none).
      mediaInfo: function(info) {
        if (!info || active) return false;
        info0 = info;
        if (info.hasVideo && info.videoCodec && !supported(info.videoCodec)) return begin('video:' + info.videoCodec);
        if (info.hasAudio && info.audioCodec && !supported(info.audioCodec)) return begin('audio:' + info.audioCodec);
        if (info.hasVideo === false && !api.radio) return begin('no video');
        return false;
      },
      // The tracks hls.js found in the first segments: a television channel
      // without a picture it could read, or a codec the engine lacks.
      // `altAudio`: the playlist names sound renditions of their own, whose
      // segments report their sound alone; the picture comes in the main ones.
      tracks: function(data, altAudio) {
        if (!data || active) return false;
        var v = data.video || data.audiovideo, a = data.audio;
        if (!v && a && altAudio) {
          if (a.codec && !supported(a.codec)) return begin('hls:audio:' + a.codec);
          return false;
        }
        if (!v && !api.radio) return begin('hls: no video track');
        if (v && v.codec && !supported(v.codec)) return begin('hls:video:' + v.codec);
        if (a && a.codec && !supported(a.codec)) return begin('hls:audio:' + a.codec);
        return false;
      },
      // Every second while a stream plays: the engine took the stream yet decodes
      // one side of it not at all (its decoder lacks the codec, or the demuxer
      // dropped it), while the other side plays on.
      playing: function(seconds) {
        // A decoder shows its first picture within a second of playing.
        if (active || seconds < 3 || el.currentTime < 1) return false;
        var a = el.webkitAudioDecodedByteCount || 0, v = el.webkitVideoDecodedByteCount || 0;
        if (!api.radio && v === 0 && a > 0) return begin('no picture decoded');
        if (a === 0 && v > 0 && info0 && info0.hasAudio) return begin('no sound decoded');
        return false;
      },
      // A fresh address for the next try of a conversion that dropped.
      retryAddress: function() { return active && !halted ? address() : ''; },
      dropped: function() { if (active) ask(); },
      halted: function() { return halted; }
    };
  };
})();
