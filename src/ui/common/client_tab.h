#pragma once

// The patient's navigation tabs, in their order.
enum class ClientTab { home, sessions, chat, profile };
