#pragma once
// The one colour theme and its text styles.
class QuorvinTheme
{
};
