#pragma once
// Screenshot samples of pieces no page hosts yet, shown over the whole window
// (registered in sample_dialogs.cpp): the rail with its version and download
// panels beside the language picker, and the starting page's start-business
// line at the window's width. Their data comes from the sample state.
#include <QWidget>

void showSampleSideNav(QWidget *pageHost);
void showSampleStartBusinessText(QWidget *pageHost);
