#pragma once

// A whole number from 1 to 5000000, appended to request addresses to make each
// one unique. Every call draws afresh.
int randomToken();
