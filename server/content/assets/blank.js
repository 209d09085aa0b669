// The recommendation answer: the program waits for an empty title and status.
document.title = '';
window.status = '';
