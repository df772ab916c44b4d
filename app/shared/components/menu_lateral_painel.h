#pragma once

class ModalRoute;
class QVBoxLayout;

// The frame the side menus share: a 350-wide end drawer, dismissed when a page covers it, white
// with rounded start corners, and its top row ("Menu", full screen on F11, "Fechar o menu").
// Returns the panel's column, the top row already in it.
QVBoxLayout* montarPainelMenuLateral(ModalRoute& menu);
