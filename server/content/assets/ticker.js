// The ticker page: hands the program one announcement at a time through
// window.status.
(function(){
  var messages = JSON.parse(document.getElementById('ticker-config').textContent);
  var shown = document.getElementById('message');
  var i = 0;
  // Held while the pointer or the focus is on the strip, and while the user asks
  // with the H key: the message being read stays.
  var pointer = false, focus = false, asked = false;
  function held() { return asked || pointer || focus; }
  function mark() { document.body.dataset.held = held() ? '1' : ''; }
  document.addEventListener('mouseover', function(){ pointer = true; mark(); });
  document.addEventListener('mouseout', function(e){ if (!e.relatedTarget) { pointer = false; mark(); } });
  document.addEventListener('focusin', function(){ focus = true; mark(); });
  document.addEventListener('focusout', function(e){ if (!e.relatedTarget) { focus = false; mark(); } });
  window.addEventListener('blur', function(){ focus = false; mark(); });
  document.addEventListener('keydown', function(e){
    if ((e.key === 'h' || e.key === 'H') && !e.ctrlKey && !e.altKey && !e.metaKey) { asked = !asked; mark(); e.preventDefault(); }
  });
  mark();
  // One message at a time, by plain assignment: the program hears every
  // assignment of window.status and types the text over this strip itself, so
  // the page shows nothing of its own (a reader finds it in the page too).
  function next() {
    if (!messages.length) return;
    var m = messages[i % messages.length]; i++;
    window.status = m[0];
    // "msg", the text, "url", the link.
    var text = m[0].slice(3), at = text.indexOf('url');
    if (shown) shown.textContent = at < 0 ? text : text.slice(0, at);
  }
  setTimeout(next, 400);
  setInterval(function(){ if (!held()) next(); }, 9000);
})();
