// The channel menu: search, favourites, recently played, keyboard use and the
// programme guide's now/next lines. A channel click sets the document title the
// program reads ("id=<id>*son#baslik=<name>", from the button's data-t); a group
// click only folds the group, since any title would be a selection.

// Search folding: case, and the Turkish dotted/dotless i and letters with marks
// all compare alike, so "istanbul", "İSTANBUL" and "ıstanbul" find "İstanbul" and
// "sov" finds "Şov".
function zavrekFold(text) {
  return String(text).normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
      .replace(/\u0131/g, 'i');
}

(function () {
  if (typeof document === 'undefined') return;
  var cfg = {};
  try { cfg = JSON.parse(document.getElementById('menu-config').textContent); } catch (e) {}
  var texts = cfg.texts || {};
  var main = document.getElementById('list');
  var search = document.getElementById('q');
  var none = document.getElementById('noresult');
  var favBox = document.getElementById('favs'), recentBox = document.getElementById('recent');
  var FAV_KEY = 'zavrek.menu.favourites', RECENT_KEY = 'zavrek.menu.recent', RECENT_MAX = 10;

  var rows = Array.prototype.slice.call(main.querySelectorAll('.group:not(.mine) li'));
  var byId = {};
  rows.forEach(function (li) {
    var b = li.firstElementChild;
    byId[b.dataset.id] = li;
  });
  var folded = null; // built at the first search: a menu opened without one costs nothing
  var current = '';

  function load(key) {
    try { var v = JSON.parse(localStorage.getItem(key) || '[]'); return Array.isArray(v) ? v : []; }
    catch (e) { return []; }
  }
  function save(key, list) { try { localStorage.setItem(key, JSON.stringify(list)); } catch (e) {} }
  var favs = load(FAV_KEY).filter(function (id) { return byId[id]; });
  var recent = load(RECENT_KEY).filter(function (id) { return byId[id]; });

  // The favourites and recently played groups hold copies of the channels' rows.
  function fill(box, ids) {
    var ul = box.querySelector('ul');
    ul.textContent = '';
    ids.forEach(function (id) {
      var copy = byId[id].cloneNode(true);
      copy.classList.remove('miss');
      ul.appendChild(copy);
    });
    box.querySelector('.gcount').textContent = ids.length;
    box.hidden = ids.length === 0;
  }
  function showStars() {
    var set = {};
    favs.forEach(function (id) { set[id] = true; });
    rows.forEach(function (li) { li.classList.toggle('fav', !!set[li.firstElementChild.dataset.id]); });
    fill(favBox, favs);
    fill(recentBox, recent);
    mark(current);
  }
  function toggleFavourite(id) {
    var at = favs.indexOf(id);
    if (at >= 0) favs.splice(at, 1); else favs.push(id);
    save(FAV_KEY, favs);
    showStars();
  }
  function played(id) {
    recent = [id].concat(recent.filter(function (x) { return x !== id; })).slice(0, RECENT_MAX);
    save(RECENT_KEY, recent);
    fill(recentBox, recent);
    mark(id);
  }

  // The channel that plays: from a reload's first title, then from clicks.
  if (document.title.indexOf('id=') === 0) current = document.title.slice(3).split('*')[0];
  function mark(id) {
    current = id;
    var all = main.querySelectorAll('.ch.active');
    for (var i = 0; i < all.length; i++) all[i].classList.remove('active');
    if (!id) return;
    var now = main.querySelectorAll('.ch[data-id="' + id + '"]');
    for (var j = 0; j < now.length; j++) now[j].classList.add('active');
  }

  function play(button) {
    document.title = button.dataset.t;
    played(button.dataset.id);
  }

  // The star's tooltip, given when the pointer comes (thousands of rows need not carry it).
  main.addEventListener('mouseover', function (e) {
    if (e.target.classList && e.target.classList.contains('star') && !e.target.title) e.target.title = texts.star || '';
  });
  main.addEventListener('click', function (e) {
    var star = e.target.closest('.star');
    if (star) { toggleFavourite(star.parentElement.firstElementChild.dataset.id); return; }
    var ch = e.target.closest('.ch');
    if (ch) { play(ch); return; }
    var head = e.target.closest('.group-head');
    if (head) {
      var closed = head.parentElement.classList.toggle('closed');
      head.setAttribute('aria-expanded', closed ? 'false' : 'true');
    }
  });

  // A logo shows once it has loaded; until then, and where it fails, the
  // channel's initials under it. Some may have loaded or failed before this ran.
  main.addEventListener('load', function (e) {
    if (e.target && e.target.tagName === 'IMG') e.target.classList.add('ok');
  }, true);
  main.addEventListener('error', function (e) {
    if (e.target && e.target.tagName === 'IMG') {
      // Still the channel's logo address for whoever asks (the program's banner).
      e.target.parentElement.dataset.src = e.target.src;
      e.target.remove();
    }
  }, true);
  Array.prototype.forEach.call(main.querySelectorAll('.logo img'), function (img) {
    if (img.complete) {
      if (img.naturalWidth) img.classList.add('ok');
      else { img.parentElement.dataset.src = img.src; img.remove(); }
    }
  });

  // Search: every row whose folded name holds the folded words, in all groups,
  // folded ones too.
  function filter() {
    var words = zavrekFold(search.value).split(/\s+/).filter(Boolean);
    if (!folded) folded = rows.map(function (li) { return zavrekFold(li.querySelector('.name').textContent); });
    var searching = words.length > 0, found = 0;
    main.classList.toggle('searching', searching);
    for (var i = 0; i < rows.length; i++) {
      var hit = true;
      for (var w = 0; w < words.length && hit; w++) hit = folded[i].indexOf(words[w]) >= 0;
      rows[i].classList.toggle('miss', searching && !hit);
      if (hit) found++;
    }
    var groups = main.querySelectorAll('.group:not(.mine)');
    // Each group says how many of its channels match.
    for (var g = 0; g < groups.length; g++) {
      var count = groups[g].querySelector('.gcount');
      if (!count.dataset.all) count.dataset.all = count.textContent;
      var hits = searching ? groups[g].querySelectorAll('li:not(.miss)').length : 0;
      count.textContent = searching ? hits + ' / ' + count.dataset.all : count.dataset.all;
      groups[g].classList.toggle('empty', searching && hits === 0);
    }
    none.hidden = !searching || found > 0;
    if (searching) main.scrollTop = 0;
  }
  search.addEventListener('input', filter);

  // Keyboard: "/" to the search box, arrows through the channels that show,
  // Enter plays (a focused button clicks itself), "*" or "f" stars, Escape clears.
  // From the classes alone: asking the layout would lay out every row.
  function visibleButtons() {
    var out = [], searching = main.classList.contains('searching');
    var groups = main.querySelectorAll('.group');
    for (var g = 0; g < groups.length; g++) {
      var group = groups[g], mine = group.classList.contains('mine');
      if (group.hidden || group.classList.contains('empty') || (mine && searching) ||
          (group.classList.contains('closed') && !searching)) continue;
      var items = group.querySelectorAll('li');
      for (var i = 0; i < items.length; i++)
        if (!items[i].classList.contains('miss')) out.push(items[i].firstElementChild);
    }
    return out;
  }
  function move(from, step) {
    var list = visibleButtons();
    var at = list.indexOf(from);
    var next = at < 0 ? (step > 0 ? 0 : list.length - 1) : at + step;
    if (next < 0) { search.focus(); return; }
    if (next >= list.length) return;
    list[next].focus();
    list[next].scrollIntoView({ block: 'nearest' });
  }
  document.addEventListener('keydown', function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    var inSearch = e.target === search;
    if (e.key === '/' && !inSearch) { search.focus(); search.select(); e.preventDefault(); return; }
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      move(inSearch ? null : e.target.closest && e.target.closest('.ch'), e.key === 'ArrowDown' ? 1 : -1);
      if (inSearch && e.key === 'ArrowUp') return;
      e.preventDefault();
      return;
    }
    if (inSearch && e.key === 'Enter') {
      var first = visibleButtons()[0];
      if (first) { first.focus(); play(first); }
      e.preventDefault();
      return;
    }
    if (e.key === 'Escape' && search.value) { search.value = ''; filter(); search.focus(); e.preventDefault(); return; }
    if (!inSearch && (e.key === '*' || e.key === 'f') && e.target.closest && e.target.closest('.ch')) {
      toggleFavourite(e.target.closest('.ch').dataset.id);
      e.preventDefault();
    }
  });

  // Now and next from the programme guide, for channels it knows; fetched again
  // when the first shown programme ends.
  var guideTimer = null;
  function clock(ms) {
    var d = new Date(ms);
    return ('0' + d.getHours()).slice(-2) + ':' + ('0' + d.getMinutes()).slice(-2);
  }
  // One pass over the rows (copies too): a look-up per channel would search
  // the whole page thousands of times.
  var guideData = {};
  function showGuide(data) {
    guideData = data;
    var now = Date.now(), soonest = Infinity, channels = data.channels || {};
    var all = main.querySelectorAll('.ch');
    for (var i = 0; i < all.length; i++) {
      var button = all[i];
      var shown = (channels[button.dataset.id] || []).filter(function (p) { return p[1] > now; });
      var line = '';
      if (shown.length) {
        var p = shown[0];
        line = (p[0] <= now ? '' : clock(p[0]) + ' ') + p[2];
        if (shown[1]) line += '  \u2022  ' + clock(shown[1][0]) + ' ' + shown[1][2];
        soonest = Math.min(soonest, p[1]);
      }
      var el = button.querySelector('.now');
      if (!line) { if (el) el.remove(); continue; }
      if (!el) {
        el = document.createElement('span'); el.className = 'now';
        button.querySelector('.name').after(el);
      }
      if (el.textContent !== line) { el.textContent = line; el.title = line; }
    }
    if (guideTimer) clearTimeout(guideTimer);
    var wait = soonest === Infinity ? 15 * 60000 : Math.max(5000, Math.min(soonest - now + 1000, 30 * 60000));
    guideTimer = setTimeout(loadGuide, wait);
  }
  function loadGuide() {
    if (!cfg.guide) return;
    fetch(cfg.guide, { cache: 'no-cache' }).then(function (r) { return r.ok ? r.json() : { channels: {} }; })
      .then(function (data) {
        if (data.pending) guideTimer = setTimeout(loadGuide, 3000);
        else showGuide(data);
      }).catch(function () { guideTimer = setTimeout(loadGuide, 5 * 60000); });
  }

  // Channel switching for the program (channel keys, typed numbers, the desktop's
  // Next/Previous). It asks from its own script world with a JSON text in a
  // "zavrek-channel-request" event (texts cross worlds, objects do not) and hears
  // the answer in a "zavrek-channel-answer" event. Steps and numbers follow the
  // list's own order, never the favourites or recent copies, the search or the
  // folded groups: what the menu shows at the moment must not change the channel
  // a key leads to.
  var lists = cfg.lists || {};
  var ordered = null, listOrder = null, positionOf = null;
  function channelOrder() {
    if (ordered) return;
    ordered = rows.map(function (li) { return li.firstElementChild; })
      .sort(function (a, b) { return a.dataset.i - b.dataset.i; });
    listOrder = {}; positionOf = {};
    ordered.forEach(function (b) {
      var l = b.dataset.l || '';
      (listOrder[l] = listOrder[l] || []).push(b);
      positionOf[b.dataset.id] = listOrder[l].length - 1;
    });
  }
  function numberOf(b) { return parseInt(b.querySelector('.no').textContent, 10) || 0; }
  // The list a request means: the one of channel `from`, else the first.
  function listFor(from) {
    channelOrder();
    var b = from && byId[from] ? byId[from].firstElementChild : null;
    return listOrder[b ? b.dataset.l || '' : ordered.length ? ordered[0].dataset.l || '' : ''] || [];
  }
  function byNumber(number, from) {
    var list = listFor(from);
    for (var i = 0; i < list.length; i++) if (numberOf(list[i]) === number) return list[i];
    return null;
  }
  function upcoming(id) {
    var now = Date.now();
    return ((guideData.channels || {})[id] || []).filter(function (p) { return p[1] > now; });
  }
  function answer(reply) {
    document.dispatchEvent(new CustomEvent('zavrek-channel-answer', { detail: JSON.stringify(reply) }));
  }
  // Selected exactly as a click selects, so the program cannot tell them apart.
  function select(button) {
    if (!button) return '';
    play(button);
    return button.dataset.id;
  }
  document.addEventListener('zavrek-channel-request', function (e) {
    var req;
    try { req = JSON.parse(typeof e.detail === 'string' ? e.detail : ''); } catch (err) { return; }
    if (!req || typeof req !== 'object') return;
    var from = typeof req.from === 'string' ? req.from : '';
    var number = typeof req.number === 'number' ? req.number : parseInt(req.number, 10);
    if (req.op === 'step') {
      var list = listFor(from), delta = parseInt(req.delta, 10) || 0, target = null;
      if (list.length) {
        var at = from && byId[from] ? positionOf[from] : -1;
        if (at < 0) target = list[0];
        else target = list[(((at + delta) % list.length) + list.length) % list.length];
      }
      answer({ op: 'step', id: select(target) });
    } else if (req.op === 'tune') {
      answer({ op: 'tune', id: select(byNumber(number, from)) });
    } else if (req.op === 'lookup') {
      var found = byNumber(number, from);
      answer(found ? { op: 'lookup', number: number, found: true, id: found.dataset.id,
                       name: found.querySelector('.name').textContent }
                   : { op: 'lookup', number: number, found: false });
    } else if (req.op === 'describe') {
      var id = typeof req.id === 'string' ? req.id : '';
      var li = byId[id];
      if (!li) { answer({ op: 'describe', id: id, found: false }); return; }
      var b = li.firstElementChild, logo = b.querySelector('.logo'), img = logo.querySelector('img');
      var shows = upcoming(id);
      var onNow = shows[0] && shows[0][0] <= Date.now() ? shows[0] : null;
      var after = onNow ? shows[1] : shows[0];
      answer({ op: 'describe', id: id, found: true, number: numberOf(b),
               name: b.querySelector('.name').textContent, list: lists[b.dataset.l || ''] || '',
               logo: img ? img.src : logo.dataset.src || '', now: onNow ? onNow[2] : '', nowStart: onNow ? onNow[0] : 0,
               nowEnd: onNow ? onNow[1] : 0, next: after ? after[2] : '' });
    }
  });

  showStars();
  // After a theme change the playing channel is in view, its group open.
  var active = main.querySelector('.group:not(.mine) .ch.active');
  if (active) {
    var group = active.closest('.group');
    group.classList.remove('closed');
    group.querySelector('.group-head').setAttribute('aria-expanded', 'true');
    active.scrollIntoView({ block: 'nearest' });
  }
  loadGuide();
  window.zavrekMenu = { fold: zavrekFold, favourites: function () { return favs.slice(); },
    recent: function () { return recent.slice(); } };
})();
