// The player page's sound tracks and subtitles, the stream's figures and the
// sleep control. The program asks through "zavrek-player-request" events on the
// document (the detail a JSON text) and hears back through
// "zavrek-player-answer"; player.js hands over its hls.js and mpegts.js players.
// A sound track in the user's language is picked by itself; a track the user
// picks on a channel is remembered for that channel.
(function () {
  'use strict';
  if (typeof document === 'undefined') return;
  var KEY = 'zavrek.player.tracks';
  var hls = null, ts = null, el = null;
  // The channel, as the page's address names it: its choices are kept under it.
  var params = new URLSearchParams(location.search);
  var channel = String(params.get('url') || params.get('video_id') || '').split('*')[0].slice(0, 200);
  var prefs = { audioLanguage: '' };
  var note = null, noteTimer = null, infoBox = null, infoTimer = null;
  // ISO 639-2 names that streams give besides the two-letter ones.
  var LONG = { tur: 'tr', eng: 'en', ger: 'de', deu: 'de', fre: 'fr', fra: 'fr', ara: 'ar', rus: 'ru',
               spa: 'es', ita: 'it', kur: 'ku', aze: 'az', per: 'fa', fas: 'fa', dut: 'nl', nld: 'nl' };

  function answer(body) {
    document.dispatchEvent(new CustomEvent('zavrek-player-answer', { detail: JSON.stringify(body) }));
  }
  function language(text) {
    var l = String(text || '').toLowerCase().split(/[-_]/)[0];
    return LONG[l] || l;
  }
  function turkish() { return (document.documentElement.lang || '').toLowerCase().indexOf('tr') === 0; }
  function wanted() { return language(prefs.audioLanguage) || (turkish() ? 'tr' : language(document.documentElement.lang)); }
  function texts(tr, en) { return turkish() ? tr : en; }

  function all() {
    try { var v = JSON.parse(localStorage.getItem(KEY) || '{}'); return v && typeof v === 'object' ? v : {}; }
    catch (e) { return {}; }
  }
  function mine() { var c = all()[channel]; return c && typeof c === 'object' ? c : {}; }
  function remember(field, value) {
    if (!channel) return;
    var v = all(), c = mine();
    c[field] = value; v[channel] = c;
    try { localStorage.setItem(KEY, JSON.stringify(v)); } catch (e) { }
  }
  function same(track, saved) {
    return !!saved && track.name === saved.name && language(track.lang) === language(saved.lang);
  }
  function label(track) {
    return track ? (track.name || track.lang || '?') + (track.lang && track.name !== track.lang ? ' (' + track.lang + ')' : '') : '';
  }

  function audioTracks() { return hls && hls.audioTracks ? hls.audioTracks : []; }
  function subtitleTracks() { return hls && hls.subtitleTracks ? hls.subtitleTracks : []; }

  // The channel's own choice first, then the preferred language, else what the
  // stream marks as its default.
  function pickAudio() {
    var list = audioTracks();
    if (list.length < 2) return;
    var saved = mine().audio, lang = wanted(), at = -1, i;
    for (i = 0; i < list.length && at < 0; i++) if (same(list[i], saved)) at = i;
    for (i = 0; i < list.length && at < 0 && lang; i++) if (language(list[i].lang) === lang) at = i;
    if (at >= 0 && hls.audioTrack !== at) hls.audioTrack = at;
  }
  function pickSubtitles() {
    var list = subtitleTracks(), saved = mine().subtitles;
    if (!list.length || saved === undefined) return;
    var at = -1;
    for (var i = 0; i < list.length; i++) if (same(list[i], saved)) at = i;
    hls.subtitleTrack = at;
    hls.subtitleDisplay = at >= 0;
  }

  function say(text) {
    if (!note) {
      note = document.createElement('div');
      note.id = 'tracknote';
      note.setAttribute('role', 'status');
      note.style.cssText = 'position:fixed;right:12px;top:12px;padding:6px 10px;border-radius:6px;' +
        'background:rgba(0,0,0,.75);color:#fff;font:14px sans-serif;z-index:20';
      document.body.appendChild(note);
    }
    note.textContent = text;
    note.hidden = false;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(function () { note.hidden = true; }, 2500);
  }

  function cycleAudio() {
    var list = audioTracks();
    if (list.length < 2) { say(texts('Başka ses yok', 'No other sound track')); return; }
    var at = (hls.audioTrack + 1) % list.length;
    hls.audioTrack = at;
    remember('audio', { name: list[at].name || '', lang: list[at].lang || '' });
    say(texts('Ses: ', 'Sound: ') + label(list[at]) + ' ' + (at + 1) + '/' + list.length);
  }
  function cycleSubtitles() {
    var list = subtitleTracks();
    if (!list.length) { say(texts('Altyazı yok', 'No subtitles')); return; }
    var now = hls.subtitleDisplay ? hls.subtitleTrack : -1;
    var at = now + 1 >= list.length ? -1 : now + 1;
    hls.subtitleTrack = at;
    hls.subtitleDisplay = at >= 0;
    remember('subtitles', at >= 0 ? { name: list[at].name || '', lang: list[at].lang || '' } : null);
    say(texts('Altyazı: ', 'Subtitles: ') + (at >= 0 ? label(list[at]) : texts('kapalı', 'off')));
  }

  // What the stream is, as far as the element and the player libraries know.
  function figures() {
    var f = { width: 0, height: 0, frameRate: 0, bitRate: 0, videoCodec: '', audioCodec: '', droppedFrames: 0 };
    el = el || document.getElementById('media');
    if (!el) return f;
    f.width = el.videoWidth || 0; f.height = el.videoHeight || 0;
    var q = el.getVideoPlaybackQuality ? el.getVideoPlaybackQuality() : null;
    if (q) f.droppedFrames = q.droppedVideoFrames || 0;
    var level = hls && hls.levels && hls.levels[hls.currentLevel >= 0 ? hls.currentLevel : 0];
    if (level) {
      f.bitRate = level.bitrate || 0;
      f.videoCodec = level.videoCodec || '';
      f.audioCodec = level.audioCodec || '';
      f.frameRate = Number(level.frameRate || (level.attrs && level.attrs['FRAME-RATE'])) || 0;
    }
    // Counted where neither the playlist nor the stream says: frames shown over
    // the media time since the first sample.
    if (!f.frameRate && q && sample && el.currentTime - sample.time > 0.5)
      f.frameRate = Math.round((q.totalVideoFrames - sample.frames) / (el.currentTime - sample.time));
    if (ts) {
      var m = ts.mediaInfo || {}, s = ts.statisticsInfo || {};
      f.videoCodec = f.videoCodec || m.videoCodec || '';
      f.audioCodec = f.audioCodec || m.audioCodec || '';
      f.frameRate = f.frameRate || Number(m.fps) || 0;
      f.bitRate = f.bitRate || Math.round((s.speed || 0) * 8 * 1024);
    }
    return f;
  }
  var sample = null;
  document.addEventListener('playing', function (e) {
    var m = e.target;
    if (!(m instanceof HTMLVideoElement) || !m.getVideoPlaybackQuality) return;
    sample = { time: m.currentTime, frames: m.getVideoPlaybackQuality().totalVideoFrames };
  }, true);
  function showInfo() {
    var f = figures();
    if (!infoBox) {
      infoBox = document.createElement('div');
      infoBox.id = 'streaminfo';
      infoBox.setAttribute('role', 'status');
      infoBox.style.cssText = 'position:fixed;left:12px;bottom:48px;padding:8px 12px;border-radius:6px;' +
        'background:rgba(0,0,0,.75);color:#fff;font:14px/1.5 sans-serif;z-index:20;white-space:pre';
      document.body.appendChild(infoBox);
    }
    var lines = [];
    if (f.width) lines.push(f.width + '×' + f.height + (f.frameRate ? ' ' + Math.round(f.frameRate * 100) / 100 + ' fps' : ''));
    if (f.bitRate) lines.push(Math.round(f.bitRate / 1000) + ' kbit/s');
    if (f.videoCodec || f.audioCodec) lines.push([f.videoCodec, f.audioCodec].filter(Boolean).join(', '));
    if (f.width) lines.push(texts('Atlanan kare: ', 'Dropped frames: ') + f.droppedFrames);
    infoBox.textContent = lines.join('\n') || texts('Akış bilgisi yok', 'No stream details');
    infoBox.hidden = false;
    clearTimeout(infoTimer);
    infoTimer = setTimeout(function () { infoBox.hidden = true; }, 3000);
    return f;
  }

  function tracks() {
    var names = function (list) { return list.map(function (t) { return { name: t.name || '', lang: t.lang || '' }; }); };
    return { op: 'tracks', audio: names(audioTracks()), audioTrack: hls ? hls.audioTrack : -1,
             subtitles: names(subtitleTracks()), subtitleTrack: hls && hls.subtitleDisplay ? hls.subtitleTrack : -1 };
  }

  document.addEventListener('zavrek-player-request', function (e) {
    var r;
    try { r = JSON.parse(e.detail); } catch (x) { return; }
    if (!r || typeof r !== 'object') return;
    switch (r.op) {
    case 'prefs':
      prefs.audioLanguage = typeof r.audioLanguage === 'string' ? r.audioLanguage.slice(0, 16) : '';
      pickAudio();
      break;
    case 'audio': cycleAudio(); answer(tracks()); break;
    case 'subtitles': cycleSubtitles(); answer(tracks()); break;
    case 'tracks': answer(tracks()); break;
    case 'info': var f = showInfo(); f.op = 'info'; answer(f); break;
    case 'sleep': if (typeof r.text === 'string') say(r.text.slice(0, 200)); break;
    }
  });

  // The sleep control beside the player's own: the program keeps the timer.
  document.addEventListener('DOMContentLoaded', function () {
    var bar = document.getElementById('bar');
    if (bar) {
      var b = document.createElement('button');
      b.type = 'button'; b.id = 'sleep'; b.textContent = '\u263E';
      b.title = texts('Uyku zamanlayıcısı (Z)', 'Sleep timer (Z)');
      b.setAttribute('aria-label', b.title);
      b.addEventListener('click', function () { answer({ op: 'sleep' }); });
      bar.appendChild(b);
    }
    answer({ op: 'ready' });
  });

  window.zavrekTracks = Object.freeze({
    // player.js: a new hls.js player on `media`.
    hls: function (player, media) {
      hls = player; ts = null; el = media;
      var E = window.Hls && window.Hls.Events;
      if (!E) return;
      player.on(E.MANIFEST_PARSED, pickAudio);
      player.on(E.AUDIO_TRACKS_UPDATED, pickAudio);
      player.on(E.SUBTITLE_TRACKS_UPDATED, pickSubtitles);
    },
    // player.js: an mpegts.js player.
    other: function (player, media) { hls = null; ts = player; el = media; },
    state: tracks,
    figures: figures
  });
})();
