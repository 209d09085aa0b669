namespace zavrek::server { }
