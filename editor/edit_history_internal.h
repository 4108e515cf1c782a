// The document itself, outside the one way in (editor/edit_history.h): for
// tests that lay out a document before they act, as a file or an earlier
// session would have left it. No source of the program includes this; the
// layering test (tests/layers) fails the build's tests when one does.
#pragma once

class CA_LIST;

CA_LIST& test_document();
