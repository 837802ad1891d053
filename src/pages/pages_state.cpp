/*
 * Defines g_pages, the one PagesState the pages keep between passes.
 */
#include "pages/pages_state.h"

PagesState g_pages;
