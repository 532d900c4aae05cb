#pragma once
// The library's own full-window route. The host's router calls
// initializeRoutes() once before it builds its route table, then adds a route
// with DemoKnowledgeBasePageWidget::routeName and ::routePath.
void initializeRoutes();
