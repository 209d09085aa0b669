// The ticker page: hands the program one announcement at a time through
// window.status.
(function(){
  var messages = JSON.parse(document.getElementById('ticker-config').textContent);
  var i = 0;
  // One message at a time, by plain assignment: the program hears every
  // assignment of window.status and types the text over this strip itself, so
  // the page shows nothing of its own.
  function next() {
    if (!messages.length) return;
    var m = messages[i % messages.length]; i++;
    window.status = m[0];
  }
  setTimeout(next, 400);
  setInterval(next, 9000);
})();
